#include "app/tools/ToolCommands.h"

#include "app/tools/gputest/CGPUTest.h"
#include "app/tools/reframe/CNResizeWnd.h"
#include "app/view/AmpliorView.h"
#include "engine/settings/SettingsStore.h"

CToolCommands::CToolCommands(CAmpliorView& view)
    : QObject(&view), m_view(view), m_batch(view.JobState(), view, view.Document(), view.Preview())
{
    view.SetOverlayFactory(CAmpliorView::COverlay::Reframe, [this](QWidget* parent) -> QWidget* {
        auto* tool = new CNResizeWnd(parent);
        if (!tool->Open(m_view.Document().picture)) {
            delete tool;
            return nullptr;
        }
        m_view.SetProcessButtonText(QStringLiteral("Apply"));
        return tool;
    });
    view.SetReframeApply([this] {
        if (auto* tool = qobject_cast<CNResizeWnd*>(m_view.Overlay(CAmpliorView::COverlay::Reframe)))
            ApplyReframeTool(*tool, m_view.Document(), m_view.JobState(), m_view);
    });

    m_firstRun.setSingleShot(true);
    m_firstRun.setInterval(kFirstRunDelayMs);
    connect(&m_firstRun, &QTimer::timeout, this, &CToolCommands::FirstRun);
    if (CSettingsStore().Read(AmpliorKeys::Firsttest) == 0)
        m_firstRun.start();
}

void CToolCommands::FirstRun()
{
    // Written before the dialog opens: the test is offered once even if it never finishes.
    CSettingsStore settings;
    settings.Write(AmpliorKeys::Firsttest, 1);
    settings.Sync();
    OnTestGpu();
}

void CToolCommands::OnBatchProcess()
{
    if (!m_view.IsCommandEnabled(CAmpliorView::kBatchProcess))
        return;
    const COutputSettings current = m_view.StoreOutputSettings().value_or(NoFrameOutputSettings());
    m_batch.Open(current, m_view.window());
    m_view.Repaint(false);
}

void CToolCommands::OnTestGpu()
{
    if (!m_view.IsCommandEnabled(CAmpliorView::kTestGpu))
        return;
    RunGpuTestCommand(m_view.JobState(), m_view.window());
    m_view.Repaint(false);
}
