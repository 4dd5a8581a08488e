// The thumbnail ring and its loader thread: slot recycling, stale pictures refused, stopping during a
// slow decode, real decoding of small pictures and the "File Corrupted" card.
#include "browser/loader/ThumbnailDecode.h"
#include "browser/loader/ThumbnailLoader.h"
#include "browser/loader/ThumbnailRing.h"
#include "engine/core/MemoryBudget.h"
#include "support/BrowserFixtures.h"
#include "tests/imaging/support/DngWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace browser_test;

TEST(BrowserRing, SlotsAreRecycledOldestFirstAndTheCursorSurvivesListing)
{
    CThumbnailRing ring;
    for (int i = 0; i < CThumbnailRing::kSlots; ++i)
        EXPECT_EQ(ring.Assign(QStringLiteral("/p/%1.jpg").arg(i)), i);
    EXPECT_EQ(ring.Cursor(), 0);
    // A path already held keeps its slot.
    EXPECT_EQ(ring.Assign(QStringLiteral("/p/7.jpg")), 7);
    // A new path takes the oldest slot.
    EXPECT_EQ(ring.Assign(QStringLiteral("/q/a.jpg")), 0);
    EXPECT_EQ(ring.Find(QStringLiteral("/p/0.jpg")), -1);
    EXPECT_EQ(ring.Cursor(), 1);
    ring.ClearAll();
    EXPECT_EQ(ring.Find(QStringLiteral("/q/a.jpg")), -1);
    EXPECT_EQ(ring.Assign(QStringLiteral("/r/b.jpg")), 1); // the cursor is not reset by listing
}

TEST(BrowserRing, TakesWantedSlotsLastFirstOnceAndRefusesStalePictures)
{
    CThumbnailRing ring;
    ring.Assign("/a.jpg"); // slot 0
    ring.Assign("/b.jpg"); // slot 1
    ring.Assign("/c.jpg"); // slot 2
    ring.ClearWanted();
    ring.MarkWanted(0);
    ring.MarkWanted(2);
    auto w = ring.Take();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->slot, 2);
    auto w0 = ring.Take();
    ASSERT_TRUE(w0);
    EXPECT_EQ(w0->slot, 0);
    EXPECT_FALSE(ring.Take()); // taken slots are not offered again

    QImage img(2, 2, QImage::Format_RGB888);
    img.fill(Qt::red);
    EXPECT_TRUE(ring.Publish(2, w->serial, img));
    EXPECT_TRUE(ring.IsLoaded(2));
    // Slot 0 is cleared and reassigned while its picture is decoded: the old picture is refused.
    ring.ClearAll();
    for (int i = 0; i < CThumbnailRing::kSlots; ++i)
        ring.Assign(QStringLiteral("/n/%1.jpg").arg(i));
    const int slot = ring.Find("/n/197.jpg");
    ASSERT_EQ(slot, 0);
    EXPECT_FALSE(ring.Publish(0, w0->serial, img));
    EXPECT_FALSE(ring.IsLoaded(0));
    EXPECT_EQ(ring.SlotPath(0), "/n/197.jpg");
    EXPECT_EQ(ring.HeldBytes(), 0);
}

TEST(BrowserLoader, DecodesRealPicturesIntoTheBoxAndMarksBrokenFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(MakePicture(tmp.filePath("big.jpg"), 800, 400, 10, 200, 30));
    ASSERT_TRUE(MakePicture(tmp.filePath("small.png"), 30, 20, 250, 0, 0));
    ASSERT_TRUE(WriteBytes(tmp.filePath("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not a jpeg at all", 24)));
    const QSize box(140, 92);

    auto big = ThumbnailDecode::Decode(tmp.filePath("big.jpg"), box);
    EXPECT_FALSE(big.corrupted);
    EXPECT_EQ(big.image.size(), QSize(140, 70));
    const QColor c = big.image.pixelColor(70, 35);
    EXPECT_NEAR(c.red(), 10, 6);
    EXPECT_NEAR(c.green(), 200, 6);
    EXPECT_NEAR(c.blue(), 30, 6);

    auto small = ThumbnailDecode::Decode(tmp.filePath("small.png"), box);
    EXPECT_FALSE(small.corrupted);
    EXPECT_EQ(small.image.size(), QSize(30, 20)); // never enlarged
    EXPECT_EQ(small.image.pixelColor(3, 3), QColor(250, 0, 0));

    for (const char* bad : {"broken.jpg", "missing.png"}) {
        auto r = ThumbnailDecode::Decode(tmp.filePath(bad), box);
        EXPECT_TRUE(r.corrupted) << bad;
        EXPECT_EQ(r.image.size(), box) << bad;
        EXPECT_EQ(r.image.pixelColor(box.width() - 3, box.height() / 2), QColor(128, 128, 128)) << bad;
        EXPECT_EQ(r.image.pixelColor(0, 0), QColor(255, 255, 255)) << bad;  // a diagonal starts here
        EXPECT_EQ(r.image.pixelColor(box.width() - 1, box.height() - 1), QColor(255, 255, 255)) << bad;
    }
    // The card carries its words: white text pixels near the top left, away from the diagonals.
    const QImage card = ThumbnailDecode::CorruptedCard(box);
    int white = 0;
    for (int y = 1; y < 15; ++y)
        for (int x = 40; x < 100; ++x)
            white += card.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 10);
}

namespace {

uint32_t Crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that announces width × height and holds no picture data at all.
QByteArray PngHeaderOnly(uint32_t width, uint32_t height)
{
    auto be32 = [](uint32_t v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char(v >> (24 - 8 * i));
        return b;
    };
    const QByteArray ihdr = QByteArray("IHDR") + be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray idat("IDAT"), iend("IEND");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(Crc32(ihdr)) + be32(0) + idat + be32(Crc32(idat)) +
           be32(0) + iend + be32(Crc32(iend));
}

} // namespace

TEST(BrowserLoader, PicturesTooLargeForACellAreNotDecodedAndTheCardSaysWhy)
{
    QTemporaryDir tmp;
    // A one-colour PNG of 30000 × 30000 is a small file that decodes to 2.7 GB; its header is enough.
    ASSERT_TRUE(WriteBytes(tmp.filePath("bomb.png"), PngHeaderOnly(30000, 30000)));
    ASSERT_TRUE(MakePicture(tmp.filePath("fine.png"), 64, 48, 250, 0, 0));
    const QSize box(140, 92);
    struct Case {
        const char* name;
        const char* file;
        uint64_t available; // the memory budget (0: the system's)
        bool tooLarge;
        const char* size;
    };
    const Case cases[] = {
        {"a header announcing 30000 x 30000", "bomb.png", 0, true, "30000 x 30000"},
        {"a small picture", "fine.png", 0, false, ""},
        {"a small picture with almost no memory left", "fine.png", 1000, true, "64 x 48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.available)
            MemoryBudget::SetAvailableForTesting(c.available);
        const auto r = ThumbnailDecode::Decode(tmp.filePath(c.file), box);
        MemoryBudget::SetAvailableForTesting(std::nullopt);
        EXPECT_FALSE(r.corrupted); // the file is not broken: it is not shown for another reason
        EXPECT_EQ(r.tooLarge, c.tooLarge);
        if (c.tooLarge)
            EXPECT_EQ(r.image, ThumbnailDecode::TooLargeCard(box, QString::fromLatin1(c.size)));
        else
            EXPECT_EQ(r.image.pixelColor(3, 3), QColor(250, 0, 0));
    }
    // The card carries its words: white text pixels in its middle.
    const QImage card = ThumbnailDecode::TooLargeCard(box, QStringLiteral("30000 x 30000"));
    int white = 0;
    for (int y = 30; y < 62; ++y)
        for (int x = 20; x < 120; ++x)
            white += card.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(white, 20);
}

TEST(BrowserLoader, TransparencyShowsOnACheckerboard)
{
    // Left half fully transparent, right half opaque red: the transparent part shows the checkerboard's
    // white and light grey squares of 8 pixels, as the main view draws it, not the colour stored under it.
    QTemporaryDir tmp;
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 0, 0));
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            picture.setPixelColor(x, y, QColor(250, 0, 0));
    ASSERT_TRUE(picture.save(tmp.filePath("half.png")));
    const auto r = ThumbnailDecode::Decode(tmp.filePath("half.png"), QSize(140, 92));
    ASSERT_FALSE(r.corrupted);
    ASSERT_EQ(r.image.size(), QSize(64, 48));
    EXPECT_EQ(r.image.pixelColor(2, 2), QColor(255, 255, 255));
    EXPECT_EQ(r.image.pixelColor(10, 2), QColor(204, 204, 204));
    EXPECT_EQ(r.image.pixelColor(2, 10), QColor(204, 204, 204));
    EXPECT_EQ(r.image.pixelColor(40, 20), QColor(250, 0, 0));
}

TEST(BrowserLoader, HandsPicturesBackThroughQueuedSignalsAndNeverToAReassignedSlot)
{
    CThumbnailRing ring;
    QSemaphore started, release;
    std::atomic<int> decodes{0};
    CThumbnailLoader loader(ring, [&](const QString& path, QSize box) {
        ++decodes;
        if (path == "/old.jpg") {
            started.release();
            release.acquire(); // held until the slot is reassigned
        }
        QImage img(box, QImage::Format_RGB888);
        img.fill(path == "/old.jpg" ? Qt::red : Qt::blue);
        return ThumbnailDecode::Result{img, false};
    });
    QObject receiver;
    QThread* deliveredOn = nullptr;
    QObject::connect(&loader, &CThumbnailLoader::thumbnailReady, &receiver,
                     [&](int slot, quint64 serial, const QImage& image) {
                         deliveredOn = QThread::currentThread();
                         ring.Publish(slot, serial, image);
                     }, Qt::QueuedConnection);
    ring.SetBox({8, 6});
    const int slot = ring.Assign("/old.jpg");
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    // While the old picture decodes, listing clears the slot and the ring comes round to it again.
    ring.ClearAll();
    for (int i = 1; i < CThumbnailRing::kSlots; ++i)
        ring.Assign(QStringLiteral("/filler/%1.jpg").arg(i));
    ASSERT_EQ(ring.Assign("/new.jpg"), slot);
    ring.ClearWanted();
    ring.MarkWanted(slot);
    release.release();
    QElapsedTimer t;
    t.start();
    while (!ring.IsLoaded(slot) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ring.IsLoaded(slot));
    EXPECT_EQ(ring.Thumbnail(slot).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(decodes.load(), 2); // only wanted slots were decoded, each once
    EXPECT_TRUE(loader.Stop());
}

TEST(BrowserLoader, StopsWithinItsLimitsWhileASlowDecodeRuns)
{
    CThumbnailRing ring;
    QSemaphore started;
    CThumbnailLoader loader(ring, [&](const QString&, QSize box) {
        started.release();
        QThread::msleep(600); // a slow file (a large picture over a network share)
        return ThumbnailDecode::Result{ThumbnailDecode::CorruptedCard(box), true};
    });
    ring.Assign("/slow.jpg");
    ring.Assign("/slow2.jpg");
    ASSERT_TRUE(loader.Start());
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(loader.Stop(3000));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(loader.IsRunning());
    // The decode that was under way when the stop came is not handed over, nor is the next one begun.
    EXPECT_FALSE(started.tryAcquire(1, 0));
    // It starts again after a stop.
    ASSERT_TRUE(loader.Start());
    EXPECT_TRUE(loader.Stop());
}

TEST(BrowserLoader, ClosingDuringADecodeThatCannotBeCancelledLetsItFinishAndDropsItsPicture)
{
    // A codec in the middle of a huge picture cannot be interrupted. Closing the browser then neither
    // waits for it nor ends its thread from outside: the loader is gone at once, the decode runs to its
    // end on its own and its picture goes nowhere.
    auto ring = std::make_unique<CThumbnailRing>();
    QSemaphore started, release;
    std::atomic<bool> decodeReturned{false};
    auto loader = std::make_unique<CThumbnailLoader>(*ring, [&](const QString&, QSize box) {
        started.release();
        release.acquire();
        QImage img(box, QImage::Format_RGB888);
        img.fill(Qt::green);
        decodeReturned = true;
        return ThumbnailDecode::Result{img, false};
    });
    int delivered = 0;
    QObject receiver;
    QObject::connect(loader.get(), &CThumbnailLoader::thumbnailReady, &receiver, [&] { ++delivered; },
                     Qt::QueuedConnection);
    ring->SetBox({8, 6});
    ring->Assign("/huge.png");
    ASSERT_TRUE(loader->Start());
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    loader.reset(); // closing the browser: returns while the decode still runs
    EXPECT_FALSE(decodeReturned.load());
    ring.reset();   // the grid and its ring go with it
    release.release();
    QElapsedTimer t;
    t.start();
    while (!decodeReturned.load() && t.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_TRUE(decodeReturned.load()); // it ran to its end: nothing ended the thread
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

TEST(BrowserLoader, CameraRawFilesGiveTheirEmbeddedPreviewOrTheCard)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(MakePicture(tmp.filePath("preview.jpg"), 320, 240, 30, 60, 220));
    const QByteArray jpeg = ReadAll(tmp.filePath("preview.jpg"));
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    ASSERT_TRUE(dng_fixture::WriteDng(tmp.filePath("with.dng").toStdString(), 1, bytes, 320, 240));
    ASSERT_TRUE(dng_fixture::WriteDng(tmp.filePath("bare.NEF").toStdString(), 1, {}, 0, 0));
    const QSize box(140, 92);
    const auto with = ThumbnailDecode::Decode(tmp.filePath("with.dng"), box);
    EXPECT_FALSE(with.corrupted);
    EXPECT_EQ(with.image.size(), QSize(122, 92));
    const QColor c = with.image.pixelColor(60, 45);
    EXPECT_NEAR(c.blue(), 220, 8);
    EXPECT_NEAR(c.red(), 30, 8);
    // Without an embedded preview a RAW file is not decoded in full for a thumbnail: it gets the card.
    EXPECT_TRUE(ThumbnailDecode::Decode(tmp.filePath("bare.NEF"), box).corrupted);
}
