// Start-up of the desktop program: launch to the first paint of the main window, and the memory it holds
// once idle, against a reference measured in the same run: a bare Qt main window with a menu bar and a
// status bar, started the same way. Both report through AMPLIOR_REPORT_STARTUP ("first-paint", then
// "idle-rss-kb N"); the time runs from the process start to the moment that line is read.
//   app_startup_bench [RUNS]        runs each program RUNS times (default 5) alternately, prints medians
//   app_startup_bench --reference   the reference window itself
// Needs a display (Xvfb) or QT_QPA_PLATFORM=offscreen.
#include "app/StartupReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class CReferenceWindow : public QMainWindow {
public:
    CReferenceWindow()
    {
        menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
        setCentralWidget(new QLabel(QStringLiteral("Drag and drop an image"), this));
        statusBar()->showMessage(QStringLiteral("Ready"));
        resize(1400, 875);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMainWindow::paintEvent(event);
        if (!m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] { StartupReport::FirstPaint(); });
        }
    }

private:
    bool m_seen = false;
};

struct Sample {
    double firstPaintMs = -1;
    double cpuMs = -1;
    long idleKb = 0;
};

Sample Launch(const QString& program, const QStringList& arguments, const QString& configHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AMPLIOR_REPORT_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    Sample s;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return s;
    QByteArray pending;
    const auto take = [&] {
        pending += process.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (line == "first-paint")
                s.firstPaintMs = double(clock.nsecsElapsed()) / 1e6;
            else if (line.startsWith("cpu-ms "))
                s.cpuMs = line.mid(7).toDouble();
            else if (line.startsWith("idle-rss-kb "))
                s.idleKb = line.mid(12).toLong();
        }
    };
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 30000 && s.idleKb == 0)
        if (process.waitForReadyRead(100))
            take();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
    take();
    return s;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--reference") {
        QApplication app(argc, argv);
        CReferenceWindow window;
        window.show();
        return QApplication::exec();
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString amplior = QCoreApplication::applicationDirPath() + QStringLiteral("/amplior");
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir config;
    // One start first, so that both measured series are repeat starts with a profile in place.
    Launch(amplior, {}, config.path());
    Launch(self, {QStringLiteral("--reference")}, config.path());
    std::vector<double> oursMs, refMs, oursKb, refKb, oursCpu, refCpu;
    for (int i = 0; i < runs; ++i) {
        const Sample ours = Launch(amplior, {}, config.path());
        const Sample ref = Launch(self, {QStringLiteral("--reference")}, config.path());
        std::printf("run %d: amplior %.1f ms (cpu %.1f ms) %ld kB, reference %.1f ms (cpu %.1f ms) %ld kB\n", i + 1,
                    ours.firstPaintMs, ours.cpuMs, ours.idleKb, ref.firstPaintMs, ref.cpuMs, ref.idleKb);
        if (ours.firstPaintMs >= 0)
            oursMs.push_back(ours.firstPaintMs), oursKb.push_back(double(ours.idleKb)), oursCpu.push_back(ours.cpuMs);
        if (ref.firstPaintMs >= 0)
            refMs.push_back(ref.firstPaintMs), refKb.push_back(double(ref.idleKb)), refCpu.push_back(ref.cpuMs);
    }
    const double om = Median(oursMs), rm = Median(refMs);
    std::printf("launch to first paint, median of %d: amplior %.1f ms, bare Qt window %.1f ms, ratio %.2f (goal: "
                "amplior <= 300 ms)\n",
                runs, om, rm, rm > 0 ? om / rm : 0.0);
    std::printf("processor time until then, median: amplior %.1f ms, bare Qt window %.1f ms\n", Median(oursCpu),
                Median(refCpu));
    std::printf("idle resident memory, median: amplior %.1f MB, bare Qt window %.1f MB\n", Median(oursKb) / 1024.0,
                Median(refKb) / 1024.0);
    std::printf("load average: %s\n", qPrintable(LoadAverage()));
    return om >= 0 ? 0 : 1;
}
