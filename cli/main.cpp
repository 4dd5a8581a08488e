// amplior-cli: enlarges pictures through exactly the program's full-image pipeline (preparation, size
// limits, the neural process, finishing, output naming) from the command line.
#include "cli/CliHost.h"
#include "cli/CliOptions.h"
#include "engine/batch/PictureFileRun.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/settings/JobSettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnSignal(int)
{
    g_interrupted = 1;
}

void Fail(const QString& file, const QString& why)
{
    std::fprintf(stderr, "amplior-cli: %s: %s\n", file.toLocal8Bit().constData(), why.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("amplior-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AMPLIOR_VERSION));

    std::optional<int> exitNow;
    const CCliOptions options = ParseCliOptions(app, exitNow);
    if (exitNow)
        return *exitNow;

    // The stored view settings, with the command line's values on top.
    const CSettingsStore store;
    CJobState state = JobStateFromSettings(CViewSettings::Load(store), options.code, options.overrides);

    CCliHost host(state, options.output, !options.quiet && ::isatty(STDERR_FILENO));
    CAmpliorDoc doc(&host);
    doc.autoRotate = store.Read(AmpliorKeys::AutpRotate);
    // The command line decides what a result keeps; the desktop program's stored choices do not apply.
    doc.faithful.colourProfile = options.keepColourProfile;
    doc.faithful.metadata = options.keepMetadata;
    doc.faithful.transparency = options.keepTransparency;

    // Ctrl+C aborts the running picture the way the Abort command does: the neural process is ended and
    // no partial result is left behind. So do SIGTERM, SIGQUIT (Ctrl+\) and SIGHUP (the terminal closed).
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP})
        std::signal(sig, OnSignal);
    QTimer abortPoll;
    QObject::connect(&abortPoll, &QTimer::timeout, [&] {
        if (g_interrupted)
            state.abortRequested = 1;
    });
    abortPoll.start(50);

    const QStringList files = ExpandInputs(options.inputs);
    if (files.isEmpty()) {
        std::fputs("amplior-cli: no picture files found\n", stderr);
        return 1;
    }
    const CPictureFileJob job{options.code, options.reframe, options.output};
    const CPictureFileTotals totals = PictureFileRun::Run(
        state, host, doc, files, job,
        [&host](const CPictureFileOutcome& outcome) {
            host.EndProgressLine();
            const QString message = host.TakeLastMessage();
            if (outcome.saved) {
                std::printf("%s\n", outcome.output.toLocal8Bit().constData());
                std::fflush(stdout);
            } else {
                Fail(outcome.file, outcome.reason.isEmpty() ? message : outcome.reason);
            }
        },
        [] { return g_interrupted != 0; });
    return totals.failed ? 1 : 0;
}
