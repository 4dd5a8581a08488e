// Image browser benchmark (not a test): the thumbnail loader on camera-sized JPEGs and DNGs, and the
// grid from BrowseTo to the first screenful, its longest paint while the loader works, its peak memory.
//   browser_thumbs_bench make <cache>            writes the fixtures once (500 JPEGs 6000 x 4000 q90,
//                                                20 DNGs, 5,000 small JPEGs) into <cache>
//   browser_thumbs_bench decode <folder> <out> [count]   one thread decodes the (first count) pictures
//                                                of <folder> to a 188 x 128 box, writing each as a small
//                                                JPEG into <out>
//   browser_thumbs_bench grid <folder> [full]    first screenful (30 cells), longest paint while
//                                                scrolling through, peak memory of the process; with
//                                                `full` every screen waits for its thumbnails
// bench/browser_bench.sh runs them five times beside Debian's vipsthumbnail.
#include "browser/CMultipleSelectorBrowser.h"
#include "browser/loader/ThumbnailDecode.h"
#include "imaging/CISImageEx.h"
#include "tests/imaging/support/DngWriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

long PeakKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A photo-like picture: smooth light, a few waves and a little grain, shifted per file.
void Scene(CISImageEx& pic, unsigned w, unsigned h, unsigned seed)
{
    pic.Create(w, h, 24);
    uint32_t state = 2463534242u + seed * 7919u;
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = pic.Row(y);
        const double wy = std::sin((y + seed * 37) * 0.004);
        for (unsigned x = 0; x < w; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int grain = int(state & 7) - 4;
            const double wave = std::sin((x + seed * 53) * 0.003) * wy;
            row[3 * x] = uint8_t(std::clamp(int(60 + 120.0 * x / w + 50 * wave) + grain, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(int(40 + 150.0 * y / h + 40 * wave) + grain, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(int(150 - 60 * wave + ((x / 97 + y / 89) % 2) * 20) + grain, 0, 255));
        }
    }
}

int Make(const QString& cache)
{
    QDir().mkpath(cache + "/jpeg500");
    QDir().mkpath(cache + "/dng20");
    QDir().mkpath(cache + "/small5000");
    CISImageEx pic;
    for (unsigned i = 0; i < 500; ++i) {
        const QString path = QStringLiteral("%1/jpeg500/cam%2.jpg").arg(cache).arg(i, 3, 10, QLatin1Char('0'));
        if (QFile::exists(path))
            continue;
        if (i == 0 || i % 25 == 0 || pic.IsEmpty())
            Scene(pic, 6000, 4000, i);
        pic.JpegQuality = 90;
        if (pic.Save(path.toStdU16String()) != 0)
            return 1;
        if (i % 50 == 0)
            std::printf("jpeg %u\n", i), std::fflush(stdout);
    }
    // DNGs: a 1024 x 768 sensor picture with a 1600 x 1067 JPEG preview, as a camera stores one.
    CISImageEx preview;
    Scene(preview, 1600, 1067, 99);
    const QString previewPath = cache + "/dng20/preview.jpg";
    preview.JpegQuality = 90;
    preview.Save(previewPath.toStdU16String());
    QFile pf(previewPath);
    pf.open(QIODevice::ReadOnly);
    const QByteArray pj = pf.readAll();
    pf.close();
    QFile::remove(previewPath);
    const std::vector<uint8_t> jpeg(pj.begin(), pj.end());
    for (int i = 0; i < 20; ++i) {
        const QString path = QStringLiteral("%1/dng20/raw%2.dng").arg(cache).arg(i, 2, 10, QLatin1Char('0'));
        if (!QFile::exists(path) && !dng_fixture::WriteDng(path.toStdString(), 1, jpeg, 1600, 1067, 1024, 768))
            return 1;
    }
    CISImageEx small;
    Scene(small, 64, 48, 5);
    for (int i = 0; i < 5000; ++i) {
        const QString path = QStringLiteral("%1/small5000/s%2.jpg").arg(cache).arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path) && small.Save(path.toStdU16String()) != 0)
            return 1;
    }
    std::printf("fixtures ready in %s\n", qPrintable(cache));
    return 0;
}

int Decode(const QString& folder, const QString& out, int limit)
{
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name).mid(0, limit);
    QElapsedTimer t;
    t.start();
    int n = 0, bad = 0;
    for (const QString& name : names) {
        const auto r = ThumbnailDecode::Decode(folder + "/" + name, QSize(188, 128));
        bad += r.corrupted;
        r.image.save(out + "/" + QFileInfo(name).completeBaseName() + ".jpg", "JPG", 75);
        ++n;
    }
    const double s = t.elapsed() / 1000.0;
    std::printf("decode files=%d corrupted=%d seconds=%.3f per_second=%.2f\n", n, bad, s, n / s);
    return bad ? 1 : 0;
}

// Whether every picture in the rows the window shows (rows whose band meets [0, height)) has its thumbnail.
bool VisibleLoaded(CMultipleSelectorBrowser& grid)
{
    const auto& cells = grid.Cells();
    const int firstRow = std::max(0, -grid.Offset() / cells.rowHeight);
    const int lastRow = (grid.height() - 1 - grid.Offset()) / cells.rowHeight;
    const int first = firstRow * cells.columns;
    const int last = std::min(grid.ItemCount(), (lastRow + 1) * cells.columns);
    for (int i = first; i < last; ++i) {
        if (grid.Items()[size_t(i)].isFolder)
            continue;
        const int slot = grid.Ring().Find(grid.ItemPath(i));
        if (slot < 0 || !grid.Ring().IsLoaded(slot))
            return false;
    }
    return true;
}

int Grid(const QString& folder, bool full)
{
    QTemporaryDir lists;
    CMultipleSelectorBrowser grid(nullptr, lists.path());
    grid.resize(6 * 150 + 10, 5 * 112); // 6 columns x 5 rows: 30 cells on screen
    grid.show();
    QApplication::processEvents();
    // BrowseTo -> every picture of the first screen loaded and painted.
    QElapsedTimer t;
    t.start();
    grid.BrowseTo(folder, false);
    grid.repaint();
    while (!VisibleLoaded(grid) && t.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        grid.repaint();
    }
    const double first = t.nsecsElapsed() / 1e6;
    // Scroll through a window height every 30 ms while the loader works (every frame shows new cells);
    // time each paint.
    double longest = 0, total = 0;
    int paints = 0, busyPaints = 0;
    const int minimum = grid.MinimumOffset();
    QElapsedTimer frame;
    while (grid.Offset() > minimum) {
        grid.SetOffset(std::max(minimum, grid.Offset() - grid.height()));
        frame.start();
        const bool busy = !VisibleLoaded(grid);
        QElapsedTimer p;
        p.start();
        grid.repaint();
        const double ms = p.nsecsElapsed() / 1e6;
        total += ms;
        ++paints;
        if (busy) {
            longest = std::max(longest, ms);
            ++busyPaints;
        }
        while (frame.elapsed() < 30)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // With `full`, every screen once more, waiting for its thumbnails: every picture passes through the
    // ring, which holds what it can.
    grid.SetOffset(0);
    for (int off = 0; full && off > minimum - grid.height(); off -= grid.height()) {
        grid.SetOffset(std::max(off, minimum));
        grid.repaint();
        QElapsedTimer wait;
        wait.start();
        while (!VisibleLoaded(grid) && wait.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            grid.repaint();
        }
    }
    std::printf("grid items=%d first_screen_ms=%.1f paints=%d busy_paints=%d longest_busy_paint_ms=%.2f "
                "mean_paint_ms=%.2f ring_mib=%.1f peak_mib=%.1f\n",
                grid.ItemCount(), first, paints, busyPaints, longest, total / std::max(1, paints),
                grid.Ring().HeldBytes() / 1048576.0, PeakKiB() / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() == 3 && a[1] == "make")
        return Make(a[2]);
    if ((a.size() == 4 || a.size() == 5) && a[1] == "decode")
        return Decode(a[2], a[3], a.size() == 5 ? a[4].toInt() : -1);
    if ((a.size() == 3 || a.size() == 4) && a[1] == "grid")
        return Grid(a[2], a.size() == 4 && a[3] == "full");
    std::fprintf(stderr, "usage: browser_thumbs_bench make <cache> | decode <folder> <out> [count] |"
                         " grid <folder> [full]\n");
    return 2;
}
