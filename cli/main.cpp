// amplior-cli: enlarges pictures through exactly the program's full-image pipeline (preparation, size
// limits, the neural process, finishing, output naming) from the command line.
#include "cli/CliHost.h"
#include "cli/CliOptions.h"
#include "engine/catalogue/Catalogue.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/pipeline/FullPipeline.h"
#include "engine/pipeline/OutputNaming.h"
#include "engine/settings/SettingsGroups.h"

#include <QCoreApplication>
#include <QFile>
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

// The content reframe on the document picture: resampled to the new frame, then warped so the subject
// band keeps its proportions.
bool ApplyReframe(CAmpliorDoc& doc, const CReframeRequest& r)
{
    CISImageEx source;
    if (source.CopyFrom(doc.picture) != IS_OK)
        return false;
    CISImageEx framed;
    if (framed.ResizeRGBFrom(source, unsigned(r.width), unsigned(r.height), 17) != IS_OK)
        return false;
    if (!ReframeWarp(framed.Pixels(), int(framed.Width), int(framed.Height), r.params, CWarpMode::Smooth))
        return false;
    doc.alpha.Free(); // the warp does not carry the transparency
    return doc.picture.TakeOver(framed) == IS_OK;
}

// CFM alone: the reframed picture is the result, saved under the usual output name.
bool SaveReframed(CAmpliorDoc& doc, const COutputSettings& output, QString& saved, QString& why)
{
    saved = OutputNaming::Reserve(OutputNaming::Base(doc.sourcePath, output), OutputNaming::Extension(output), &why);
    if (saved.isEmpty())
        return false;
    doc.picture.Metadata = doc.ResultMetadata();
    if (doc.picture.Save(saved.toStdU16String()) != IS_OK) {
        QFile::remove(saved);
        why = QStringLiteral("the result could not be written");
        return false;
    }
    return true;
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
    const CViewSettings view = CViewSettings::Load(store);
    CJobState state;
    state.processCode = options.code;
    state.largestSize = options.largestSize.value_or(view.largestSize);
    state.largestSizeSim = options.largestSizeSim.value_or(view.largestSizeSim);
    state.simplifyPasses = options.iterations.value_or(view.iterations);
    state.cpuOnly = options.cpu ? 1 : (options.gpu ? 0 : view.cpuOnly);
    state.forceDevice = options.gpu ? 1 : (options.cpu ? 0 : view.forceGpu);
    state.deviceIndex = options.gpu.value_or(view.gpuId);

    CCliHost host(state, options.output, !options.quiet && ::isatty(STDERR_FILENO));
    CAmpliorDoc doc(&host);
    doc.autoRotate = store.Read(AmpliorKeys::AutpRotate);
    // The command line decides what a result keeps; the desktop program's stored choices do not apply.
    doc.faithful.colourProfile = options.keepColourProfile;
    doc.faithful.metadata = options.keepMetadata;
    doc.faithful.transparency = options.keepTransparency;

    // Ctrl+C aborts the running picture the way the Abort command does: the neural process is ended and
    // no partial result is left behind.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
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
    int failures = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        if (g_interrupted) {
            Fail(file, QStringLiteral("not processed (interrupted)"));
            ++failures;
            continue;
        }
        state.batchFlag = files.size() > 1 ? 1 : 0;
        state.batchIndex = int(i + 1);
        state.batchCount = int(files.size());
        state.processCode = options.code;
        if (const CStatus loaded = doc.ReloadPicture(file); !loaded) {
            Fail(file, QString::fromStdString(loaded.message()));
            ++failures;
            continue;
        }
        if (options.reframe && !ApplyReframe(doc, *options.reframe)) {
            Fail(file, QStringLiteral("the reframe failed (out of memory?)"));
            ++failures;
            continue;
        }
        if (options.code == Catalogue::kReframeCode) {
            QString saved, why;
            if (!SaveReframed(doc, options.output, saved, why)) {
                Fail(file, why);
                ++failures;
                continue;
            }
            std::printf("%s\n", saved.toLocal8Bit().constData());
            std::fflush(stdout);
            continue;
        }
        const FullPipeline::COutcome outcome = FullPipeline::Run(state, host, doc);
        host.EndProgressLine();
        if (outcome == FullPipeline::COutcome::Saved) {
            std::printf("%s\n", state.lastOutputPath.toLocal8Bit().constData());
            std::fflush(stdout);
        } else {
            const QString message = host.TakeLastMessage();
            Fail(file, outcome == FullPipeline::COutcome::Failed ? state.resultLine : message);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
