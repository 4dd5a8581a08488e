// How long the caller's event loop stalls during a full run: the full-image pipeline of every process
// code on a 3000 x 2000 photo (results up to 12000 x 8000), with the neural process replaced by the
// scripted stand-in (a plain 4x enlargement written in the raw format), while a 10 ms timer ticks on the
// caller's thread. Reports per code the longest gap between two ticks (median of the runs) beside the
// longest gap of the same timer while the loop only idles for as long (the machine's own jitter),
// measured in the same run, with the load average.
//   build/bin/engine_responsiveness_bench [runs (5)] [codes...]   (needs build/bin/fake_neural_process)
#include "bench/engine_stand_in.h"
#include "engine/catalogue/Catalogue.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/pipeline/FullPipeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Records the longest interval between ticks of a 10 ms timer on this thread.
class CTickWatch {
public:
    CTickWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
        });
    }
    void Start()
    {
        m_longest = 0;
        m_longestEnd = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(10);
    }
    // Longest gap in milliseconds, the time since the last tick included.
    double Stop()
    {
        m_timer.stop();
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestEnd = now;
        }
        return double(m_longest) * 1e-6;
    }
    // Seconds from Start() to the end of the longest gap.
    double LongestEndSeconds() const { return double(m_longestEnd) * 1e-9; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
};

// The step of a run in which a moment (seconds from the start of the load) falls.
const char* StepAt(double t, double loadSeconds, const FullPipeline::CStepTimes& s)
{
    const std::pair<double, const char*> steps[] = {
        {loadSeconds, "load"},      {s.prepare + s.writeRaw, "prepare"}, {s.neural, "neural"},
        {s.readResult, "read"},     {s.finish, "finish"},                {s.encode, "encode"},
    };
    double end = 0;
    for (const auto& [seconds, name] : steps)
        if (t <= (end += seconds))
            return name;
    return "end";
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double LoadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').front().toDouble() : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const CStandInHome root("enlarge;send:100;send:END;exit:0");

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QStringList codes;
    for (int i = 2; i < argc; ++i)
        codes << QString::fromLocal8Bit(argv[i]);
    if (codes.isEmpty())
        for (const CCatalogueEntry& e : Catalogue::Entries())
            if (e.preScale != CPreScale::NoNeuralRun)
                codes << e.code;
    if (!CStandInHome::UseStandIn())
        return 1;

    const QString pics = root.FilePath("pics");
    QDir().mkpath(pics);
    const QString source = pics + "/photo.jpg";
    {
        CISImageEx photo;
        MakePhoto(photo, 3000, 2000);
        photo.Save(source.toStdU16String());
    }

    std::printf("engine_responsiveness_bench: 3000 x 2000 JPEG, 10 ms timer on the caller's thread, median of %d "
                "runs, load average %.1f at start\n",
                runs, LoadAverage());
    std::printf("%-10s %12s %12s %10s %12s   %s\n", "code", "longest gap", "idle gap", "ratio", "run (s)",
                "step of the longest gap");
    CSilentHost host;
    CAmpliorDoc doc(&host);
    CTickWatch watch;
    int failures = 0;
    for (const QString& code : codes) {
        std::vector<double> gaps, idle, seconds;
        std::vector<std::pair<double, const char*>> where; // each run's longest gap and its step
        for (int r = 0; r < runs; ++r) {
            CJobState state;
            state.processCode = code;
            QElapsedTimer t;
            watch.Start();
            t.start();
            const bool loaded = doc.LoadPicture(source).ok();
            const double loadSeconds = double(t.nsecsElapsed()) * 1e-9;
            FullPipeline::CStepTimes steps;
            const FullPipeline::COutcome outcome =
                loaded ? FullPipeline::Run(state, host, doc, &steps) : FullPipeline::COutcome::NotStarted;
            const double runSeconds = double(t.nsecsElapsed()) * 1e-9;
            gaps.push_back(watch.Stop());
            where.emplace_back(gaps.back(), StepAt(watch.LongestEndSeconds(), loadSeconds, steps));
            seconds.push_back(runSeconds);
            if (outcome != FullPipeline::COutcome::Saved) {
                std::fprintf(stderr, "%s: run failed: %s\n", qPrintable(code), qPrintable(state.resultLine));
                ++failures;
            }
            QFile::remove(state.lastOutputPath);
            // The reference: the same timer while the loop does nothing else for as long.
            watch.Start();
            QEventLoop idleLoop;
            QTimer::singleShot(int(std::min(runSeconds, 3.0) * 1000), &idleLoop, &QEventLoop::quit);
            idleLoop.exec();
            idle.push_back(watch.Stop());
        }
        const double g = Median(gaps), i = Median(idle);
        std::sort(where.begin(), where.end());
        std::printf("%-10s %9.1f ms %9.1f ms %10.2f %12.2f   %s\n", qPrintable(code), g, i, i > 0 ? g / i : 0,
                    Median(seconds), where.back().second);
        std::fflush(stdout);
    }
    std::printf("load average %.1f at the end\n", LoadAverage());
    return failures ? 1 : 0;
}
