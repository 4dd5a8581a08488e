#include "engine/batch/BatchRunner.h"

namespace {

bool g_running = false;

// Marks the loop as running for its lifetime, whatever way it ends.
class CRunningMark {
public:
    CRunningMark() { g_running = true; }
    ~CRunningMark() { g_running = false; }
};

} // namespace

bool CBatchRunner::Running()
{
    return g_running;
}

CBatchReport CBatchRunner::Start(CJobState& state, CEngineHost& host, CBatchSteps& steps, const QStringList& list)
{
    // A Start from inside a running batch (its items dispatch events) or during another run would move the
    // running batch's index under its feet.
    if (g_running || state.fullRunBusy || state.previewRunning)
        return {CBatchEnd::Refused, 0, 0, 0, {}};
    state.batchFlag = 1;
    state.batchIndex = 0;
    state.abortRequested = 0;
    return Continue(state, host, steps, list);
}

CBatchReport CBatchRunner::Continue(CJobState& state, CEngineHost& host, CBatchSteps& steps, const QStringList& list)
{
    CBatchReport report;
    if (g_running) {
        report.end = CBatchEnd::Refused;
        return report;
    }
    CRunningMark mark;
    // The list is copied: the dialog that owns it may be used again while items run.
    const QStringList items = list;
    state.batchCount = static_cast<int>(items.size());
    for (;;) {
        if (state.batchIndex < 0 || state.batchIndex >= state.batchCount) {
            host.Repaint(true);
            host.MessageBox(kFinishedText);
            steps.RunPreview();
            report.end = CBatchEnd::Finished;
            return report;
        }
        const QString path = items.at(state.batchIndex);
        ++state.batchIndex;
        ++report.taken;

        if (const CStatus loaded = steps.LoadItem(path); !loaded)
            report.unreadable << path + QStringLiteral(": ") + QString::fromStdString(loaded.message());
        steps.PrepareItem();
        if (state.ProcessRunning()) {
            host.MessageBox(kBusyText);
            report.end = CBatchEnd::ProcessBusy;
            ++report.failed;
            return report;
        }
        state.batchFlag = 1;
        if (steps.RunFull())
            ++report.saved;
        else
            ++report.failed;
        if (state.abortRequested) {
            host.Repaint(true);
            report.end = CBatchEnd::Aborted;
            return report;
        }
    }
}
