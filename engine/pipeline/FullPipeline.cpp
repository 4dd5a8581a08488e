#include "engine/pipeline/FullPipeline.h"

#include "engine/catalogue/Catalogue.h"
#include "engine/core/PathHelpers.h"
#include "engine/core/UserDiffData.h"
#include "engine/pipeline/OutputNaming.h"
#include "engine/pipeline/Preparation.h"
#include "engine/pipeline/RawExchange.h"
#include "engine/pipeline/SizeRules.h"
#include "engine/runner/BridgeRunner.h"
#include "imaging/contract/NeuralContract.h"
#include "imaging/pyramid/LaplacePyramid.h"

#include <QElapsedTimer>
#include <QFile>

using namespace PathHelpers;

namespace FullPipeline {
namespace {

// Clears full run busy and re-enables the panels whichever way the run ends.
class CBusyScope {
public:
    CBusyScope(CJobState& state, CEngineHost& host) : m_state(state), m_host(host)
    {
        m_state.fullRunBusy = 1;
        m_host.EnablePanels(false, false);
    }
    ~CBusyScope()
    {
        m_state.fullRunBusy = 0;
        m_host.EnablePanels(true, false);
    }

private:
    CJobState& m_state;
    CEngineHost& m_host;
};

class CWaitCursorScope {
public:
    explicit CWaitCursorScope(CEngineHost& host) : m_host(host) { m_host.SetWaitCursor(true); }
    ~CWaitCursorScope() { End(); }
    void End()
    {
        if (m_on)
            m_host.SetWaitCursor(false);
        m_on = false;
    }

private:
    CEngineHost& m_host;
    bool m_on = true;
};

// Prepares the working picture (blue-green-red) in place per code; returns the -o value and whether a
// limit applied. False when an allocation failed.
struct CPrepared {
    bool ok = true;
    bool limited = false;
    int expectedLongSide = 4800;
};

CPrepared Prepare(CJobState& state, CEngineHost& host, const CISImageEx& source, CISImageEx& working)
{
    CPrepared p;
    const QString& code = state.processCode;
    const CCatalogueEntry entry = Catalogue::Entry(code);
    const int sw = int(source.Width), sh = int(source.Height);
    auto check = [&](unsigned rc) {
        if (rc != IS_OK)
            p.ok = false;
    };

    const Catalogue::CDescription text = Catalogue::FullRunDescription(code, sw, sh);
    state.description = text.text;
    state.warningFlag = text.warning ? 1 : 0;

    if (entry.preScale == CPreScale::Double) {
        check(working.Resize(working.Width * 2, working.Height * 2, 17));
    } else if (entry.preScale == CPreScale::PaintingReduction) {
        check(Preparation::ResizeTo(working, SizeRules::PaintingReduction(int(working.Width), int(working.Height),
                                                                          entry.paintingBase,
                                                                          entry.paintingNeverEnlarges)));
    } else if (entry.preScale == CPreScale::SimplifyLimit) {
        const SizeRules::CSimplify s = SizeRules::SimplifyLimit(sw, sh, state.largestSizeSim);
        p.expectedLongSide = s.expectedLongSide;
        p.limited = s.limited;
        if (s.size.width != int(working.Width))
            check(Preparation::ResizeTo(working, s.size));
    }
    if (entry.localContrast && p.ok)
        Preparation::LocalContrastPass(working, state.viewScale, &host, sw, sh);
    if (!p.ok)
        return p;
    Preparation::Sharpen(code, working, sw, sh);

    // The result limit, unless the pre-scale already fitted the picture to it.
    if (entry.preScale != CPreScale::SimplifyLimit) {
        const int limit = entry.limit == CSizeLimit::Halving
                              ? SizeRules::HalvingLimit(int(working.Width), int(working.Height))
                              : entry.limit == CSizeLimit::LargestSizeSim ? state.largestSizeSim : state.largestSize;
        const SizeRules::CLimit l = SizeRules::ResultLimit(int(working.Width), int(working.Height), limit);
        p.limited = l.limited;
        check(Preparation::ResizeTo(working, l.size));
    }
    return p;
}

// Finishing by code on the red-green-blue result.
void Finish(CJobState& state, CEngineHost& host, const CISImageEx& source, CISImageEx& result)
{
    const CCatalogueEntry entry = Catalogue::Entry(state.processCode);
    if (entry.finish == CFinish::ColourAndContrast) {
        state.statusLine = QStringLiteral("Finishing ...");
        host.Repaint(true);
    }
    Preparation::Finish(entry.finish, result, {int(source.Width), int(source.Height)});
}

COutcome Fail(CJobState& state, const QString& text, const QString& reservedOutput)
{
    state.resultSaved = 0;
    state.resultLine = text;
    if (!reservedOutput.isEmpty())
        QFile::remove(reservedOutput); // the empty placeholder of the output name
    return COutcome::Failed;
}

} // namespace

COutcome Run(CJobState& state, CEngineHost& host, CAmpliorDoc& doc, CStepTimes* times)
{
    QElapsedTimer clock;
    auto lap = [&](double CStepTimes::*step) {
        if (times)
            times->*step = double(clock.nsecsElapsed()) * 1e-9;
        clock.restart();
    };
    if (state.fullRunBusy || state.ProcessRunning())
        return COutcome::NotStarted;

    // 1. Output settings: the main frame's, or those of a run without one.
    const COutputSettings output = host.StoreOutputSettings().value_or(NoFrameOutputSettings());
    // 2.
    state.warningFlag = 0;
    state.description.clear();
    // 3.
    const CUserDiffData tmp = CUserDiffData::WorkFolder();
    const QString inputName = QString::fromUtf8(NeuralContract::kFullInput);
    const QString inputFile = tmp.FilePath(inputName);
    const QString resultFile = tmp.FilePath(CUserDiffData::ResultNameFor(inputName));
    // 5.
    if (doc.picture.IsEmpty()) {
        host.MessageBox(QStringLiteral("Error, Load input image first!"));
        return COutcome::NotStarted;
    }
    if (doc.sourcePath.isEmpty()) {
        host.MessageBox(QStringLiteral("Error, no input image"));
        return COutcome::NotStarted;
    }
    // 6.
    state.abortRequested = 0;
    state.resultSaved = 0;
    if (!doc.thumbnail.IsEmpty())
        host.SetProgressThumbnail(doc.thumbnail);
    state.statusLine = QStringLiteral("Preparing Image...");
    state.progress = 0;
    CBusyScope busy(state, host);
    host.Repaint(true);

    // 7-8. The output name, reserved at once so no other run can take it.
    QString outputPath;
    if (state.handoffSave) {
        outputPath = CUserDiffData::InputFolder().FilePath(QStringLiteral("output.png"));
    } else {
        QString why;
        outputPath = OutputNaming::Reserve(OutputNaming::Base(doc.sourcePath, output),
                                           OutputNaming::Extension(output), &why);
        if (outputPath.isEmpty()) {
            state.outputPathLine = OutputNaming::Base(doc.sourcePath, output) + OutputNaming::Extension(output);
            return Fail(state, kWriteError, {});
        }
    }
    // 9.
    state.outputPathLine = outputPath;
    const QString reserved = state.handoffSave ? QString() : outputPath;

    // One neural run at a time for this user: the working files and the endpoint are shared.
    CRunLock lock;
    if (!lock.Acquire([&] {
            state.statusLine = QStringLiteral("Waiting for another run to finish...");
            host.Repaint(true);
        }))
        return Fail(state, kNotCompleted, reserved);
    QFile::remove(resultFile);
    QFile::remove(inputFile);
    host.Repaint(false);
    clock.start();

    // 10-16. Preparation on one working copy in blue-green-red order.
    CPrepared prepared;
    CSizeI working;
    {
        CWaitCursorScope wait(host);
        CISImageEx picture;
        if (picture.FromBGR(doc.picture.Pixels(), int(doc.picture.Width), int(doc.picture.Height)) != IS_OK)
            return Fail(state, kNotCompleted, reserved);
        prepared = Prepare(state, host, doc.picture, picture);
        lap(&CStepTimes::prepare);
        if (!prepared.ok || !RawExchange::WriteInput(inputFile, picture))
            return Fail(state, kNotCompleted, reserved);
        lap(&CStepTimes::writeRaw);
        working = {int(picture.Width), int(picture.Height)};
        state.statusLine = SizeRules::ProgressLine(state.processCode, {int(doc.picture.Width), int(doc.picture.Height)},
                                                   working, prepared.limited, state.largestSize,
                                                   state.largestSizeSim, state.batchFlag != 0, state.batchIndex,
                                                   state.batchCount);
    } // the working picture is released before the neural process runs

    // 17.
    clock.restart();
    CBridgeRunner::Run(state, host, CRunVariant::Full, inputName, prepared.expectedLongSide);
    lap(&CStepTimes::neural);

    // 18-19.
    switch (RawExchange::ReadResult(resultFile, doc.result)) {
    case RawExchange::CReadResult::Missing: {
        QString text = state.unsupportedDevice ? kUnsupportedGpu : kNotCompleted;
        if (state.abortRequested)
            text += kAbortedSuffix;
        return Fail(state, text, reserved);
    }
    case RawExchange::CReadResult::Unreadable:
        return Fail(state, kReadError, reserved);
    case RawExchange::CReadResult::Ok:
        break;
    }
    lock.Release();
    lap(&CStepTimes::readResult);

    // 20.
    Finish(state, host, doc.picture, doc.result);
    lap(&CStepTimes::finish);

    // 21. The save's outcome decides the result line: a result that is not on disk is not "Finished".
    if (doc.result.Save(outputPath.toStdU16String(), IS_FT_UNKNOWN) != IS_OK)
        return Fail(state, kWriteError, reserved);
    lap(&CStepTimes::encode);
    state.resultSaved = 1;
    state.resultLine = kFinishedPrefix + outputPath;
    state.lastOutputPath = outputPath;
    return COutcome::Saved;
}

} // namespace FullPipeline
