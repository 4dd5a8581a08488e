// The favourites and collection files: the archive layout byte for byte, the 8-bit form, damaged files.
#include "browser/lists/ListFile.h"
#include "support/BrowserFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace BrowserLists;
using namespace browser_test;

namespace {

// Keeps only the low byte of each integer, so 0xFF becomes the single byte 255; used to spell out
// file bytes exactly.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Writes each UTF-16 code unit low byte first, so "ä" (0x00E4) gives E4 00, as in the files'
// string bodies.
QByteArray Utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

}  // namespace

TEST(BrowserListFile, ThreeFavouritesWithA300CharacterEntryAreWrittenBackByteForByte)
{
    // Six prefix characters plus 294 make 300, more than a one-byte length can hold, so this entry
    // needs the 0xFF escape to a two-byte length.
    const QString longPath = QStringLiteral("/data/") + QString(294, QLatin1Char('x'));
    ASSERT_EQ(longPath.size(), 300);
    // The file as the archive writes it, assembled by hand.
    QByteArray file = Bytes({3, 0, 0, 0});
    // Each string starts with the marker FF FE FF announcing UTF-16, then its length in
    // characters, not bytes: "/photos/" has 8.
    file += Bytes({0xFF, 0xFE, 0xFF, 8}) + Utf16(QStringLiteral("/photos/"));
    file += Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}) + Utf16(longPath); // 300 = 0x012C after 0xFF
    file += Bytes({0xFF, 0xFE, 0xFF, 4}) + Utf16(QString::fromUtf8("/Bäd"));
    QTemporaryDir dir;
    const QString path = dir.filePath(kFavouritesFile);
    ASSERT_TRUE(WriteBytes(path, file));

    const QStringList list = LoadList(path);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], QStringLiteral("/photos/"));
    EXPECT_EQ(list[1], longPath);
    EXPECT_EQ(list[2], QString::fromUtf8("/Bäd"));

    // Saving the parsed list must rebuild the hand-made file exactly, so any change to the marker,
    // the length forms or the byte order fails here.
    ASSERT_TRUE(SaveList(path, list));
    EXPECT_EQ(ReadAll(path), file);
}

TEST(BrowserListFile, LengthFormsAndEmptyStrings)
{
    struct Case {
        int length;
        QByteArray prefix;
    };
    const Case cases[] = {
        {0, Bytes({0xFF, 0xFE, 0xFF, 0})},
        {254, Bytes({0xFF, 0xFE, 0xFF, 0xFE})},
        {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
    };
    for (const Case& c : cases) {
        // The lengths straddle each switch: 254 fits one byte, 255 needs the two-byte form, 0xFFFD
        // is the largest two-byte length, and 0xFFFE escapes again to FF FF plus a 32-bit length.
        const QString s(c.length, QLatin1Char('a'));
        const QByteArray bytes = SerializeList({s});
        EXPECT_EQ(bytes.mid(4, c.prefix.size()), c.prefix) << c.length;
        // Two bytes per character: 254 characters give 4 + 4 + 508 = 516 bytes.
        EXPECT_EQ(bytes.size(), 4 + c.prefix.size() + 2 * c.length) << c.length;
        EXPECT_EQ(ParseList(bytes), QStringList{s}) << c.length;
    }
}

TEST(BrowserListFile, ReadsTheEightBitForm)
{
    // Two strings without the UTF-16 marker: "C:\\a" with one-byte length, and 300 bytes with 0xFF + 2.
    QByteArray file = Bytes({2, 0, 0, 0, 4}) + QByteArray("C:\\a");
    // Without the marker the same escape applies: 0xFF, then 0x012C = 300, then one byte per
    // character.
    file += Bytes({0xFF, 0x2C, 0x01}) + QByteArray(300, 'z');
    const QStringList list = ParseList(file);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], QStringLiteral("C:\\a"));
    EXPECT_EQ(list[1], QString(300, QLatin1Char('z')));
}

TEST(BrowserListFile, DamagedFilesLoadWhatTheyCanAndNeverAllocateOnTrust)
{
    const QByteArray good = SerializeList({QStringLiteral("/one/"), QStringLiteral("/two/")});
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList expected;
    };
    QByteArray hugeCount = good;
    // The count is little-endian, so these bytes make it 0x7FFFFFFF; only the two strings actually
    // present may come back.
    hugeCount[0] = char(0xFF), hugeCount[1] = char(0xFF), hugeCount[2] = char(0xFF), hugeCount[3] = char(0x7F);
    QByteArray negative = good;
    // The top byte 0x80 turns the count 2 into 0x80000002, negative as a signed 32-bit value.
    negative[3] = char(0x80);
    const Case cases[] = {
        {"empty file", QByteArray(), {}},
        {"count cut short", good.left(3), {}},
        {"second string cut short", good.left(good.size() - 1), {QStringLiteral("/one/")}},
        {"count larger than the strings", hugeCount, {QStringLiteral("/one/"), QStringLiteral("/two/")}},
        {"negative count", negative, {}},
        {"length beyond the file", Bytes({1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), {}},
        {"64-bit length", Bytes({1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0}), {}},
        {"two markers", Bytes({1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseList(c.bytes), c.expected) << c.name;
    QTemporaryDir dir;
    EXPECT_TRUE(LoadList(dir.filePath("missing.fav")).isEmpty());
}

TEST(BrowserListFile, ABlankedCollectionEntryIsDroppedWhenSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kCollectionFile);
    const QStringList collection = {QStringLiteral("/p/a.jpg"), QString(), QStringLiteral("/p/c.png")};
    // CompactCollection drops the blank middle entry, so the count written is 2, not 3.
    ASSERT_TRUE(SaveList(path, CompactCollection(collection)));
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.left(4), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(LoadList(path), (QStringList{QStringLiteral("/p/a.jpg"), QStringLiteral("/p/c.png")}));
}

TEST(BrowserListFile, ANamedPipeAtTheListsNameIsNotWaitedOn)
{
    QTemporaryDir dir;
    const QString fav = dir.filePath("browseravg.fav");
    // Opening a FIFO for reading blocks until a writer opens it, so a careless reader would hang
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fav).constData(), 0600), 0);
    // A reader that blocks is let go by a writer's open after five seconds; the test then fails.
    std::atomic<bool> done{false}, released{false};
    std::thread release([&] {
        for (int i = 0; i < 50 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (!done) {
            // A non-blocking write open of a FIFO succeeds only while a reader holds it open, so
            // success means LoadList is stuck on the pipe; the open also frees that reader so the
            // test can end.
            const int fd = ::open(QFile::encodeName(fav).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                released = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(LoadList(fav).isEmpty());
    done = true;
    release.join();
    EXPECT_FALSE(released) << "the list reader waited on the pipe";
}
