// The tool commands in the real main window: Tools › Batch Process... and Test GPU open their dialogs; the
// Content Reframe tool covers the view while "CFM" is chosen, the Process button reads
// "Apply", and Apply reframes the picture, closes the tool and previews the last neural process again.
#include "app/AmpliorApp.h"
#include "app/frame/MainFrame.h"
#include "app/frame/MenuTable.h"
#include "app/tools/ToolCommands.h"
#include "app/tools/gputest/CGPUTest.h"
#include "app/tools/reframe/CNResizeWnd.h"
#include "app/view/AmpliorView.h"
#include "controls/MessageService.h"
#include "engine/document/AmpliorDoc.h"
#include "engine/settings/SettingsStore.h"
#include "tests/engine/support/FakeNeural.h"

#include <QApplication>
#include <QAction>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The frame's side as the view sees it: records the Process button's caption and the list selection.
class CRecordingFrame : public CFrameRelay {
public:
    void EnablePanels(bool, bool) override {}
    void SelectProcessInList(const QString& code) override { selected << code; }
    void SetProcessButtonText(const QString& text) override { captions << text; }
    void ShowPicture(const uint8_t*, int w, int h) override { pictures << QSize(w, h); }
    void ShowSizes(const QString&, const QString&) override {}
    COutputSettings StoreOutputSettings() override { return settings; }
    void SetOutputSettings(const COutputSettings& s) override { settings = s; }
    void ReloadOutputPanel() override {}
    COutputSettings settings;
    QStringList captions;
    QStringList selected;
    QList<QSize> pictures;
};

TEST(AppToolsCommands, ToolsMenuOpensTheBatchDialogAndTheGpuTest)
{
    CFakeNeural fake("exit:0");
    QTemporaryDir dir;
    auto store = std::make_unique<CSettingsStore>(dir.filePath("profile.ini"));
    store->Write(AmpliorKeys::Firsttest, 1);
    CAmpliorApp app({QStringLiteral("amplior")}, std::move(store));
    ASSERT_TRUE(app.InitInstance(false));
    CMainFrame* frame = app.MainFrame();
    frame->UpdateCommandStates();
    QAction* batch = frame->Action(Commands::kBatchProcess);
    QAction* gpu = frame->Action(Commands::kTestGpu);
    ASSERT_TRUE(batch && gpu);
    EXPECT_TRUE(batch->isEnabled());
    EXPECT_TRUE(gpu->isEnabled());

    // Whatever opens modally is recorded and closed with its close box.
    QStringList opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<CBlackDlg*>(QApplication::activeModalWidget())) {
            opened << dlg->windowTitle();
            dlg->reject();
        }
    });
    closer.start(20);
    batch->trigger();
    gpu->trigger();
    EXPECT_EQ(opened, QStringList({"Batch", "Test GPU"}));
    // Closing the batch dialog handed its (unchanged) settings to the frame.
    EXPECT_EQ(frame->outputSettings().suffix, QStringLiteral("_CLV"));
    app.ExitInstance();
}

TEST(AppToolsCommands, ReframeToolCoversTheViewAndApplyPreviewsAgain)
{
    CFakeNeural fake("enlarge;exit:0");
    CAmpliorDoc doc;
    CRecordingFrame frame;
    CAmpliorView view(doc, &frame);
    CToolCommands tools(view);
    view.resize(800, 600);
    view.show();

    // No picture: choosing "CFM" opens nothing.
    view.SelectProcess("CFM");
    EXPECT_EQ(view.Overlay(CAmpliorView::COverlay::Reframe), nullptr);

    ASSERT_EQ(doc.picture.Create(600, 400, 24), IS_OK);
    for (size_t i = 0; i < doc.picture.BufferBytes(); ++i)
        doc.picture.Pixels()[i] = uint8_t(i * 7);
    view.JobState().lastNeuralCode = "05DUS";
    view.SelectProcess("CFM");
    auto* tool = qobject_cast<CNResizeWnd*>(view.Overlay(CAmpliorView::COverlay::Reframe));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->geometry(), view.rect());
    EXPECT_EQ(frame.captions.last(), "Apply");
    // The view's size is the tool's.
    view.resize(900, 640);
    EXPECT_EQ(tool->size(), QSize(900, 640));

    // Widen the frame by 100 pixels with its right edge, then Process (Apply).
    const QRect right = tool->Model().HandleRects(tool->Dpi())[CReframeModel::RightEdge - 1];
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(right.center()), tool->mapToGlobal(QPointF(right.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tool, &press);
    const QPointF to = QPointF(right.center() + QPoint(100, 0));
    QMouseEvent move(QEvent::MouseMove, to, tool->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tool, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, tool->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tool, &release);
    const QSize display(int(tool->Display().Width), int(tool->Display().Height));
    EXPECT_EQ(display, QSize(int(tool->Source().Width) + 100, int(tool->Source().Height)));

    view.OnProcessImage();
    EXPECT_EQ(view.Overlay(CAmpliorView::COverlay::Reframe), nullptr);
    EXPECT_EQ(frame.captions.last(), "Process");
    // A wider frame keeps the picture's width and reduces its height: (A, trunc(A × h / w)).
    const int expectedHeight = int(600LL * display.height() / display.width());
    EXPECT_EQ(doc.picture.Width, 600u);
    EXPECT_EQ(int(doc.picture.Height), expectedHeight);
    EXPECT_EQ(frame.pictures.last(), QSize(600, expectedHeight));
    EXPECT_EQ(doc.thumbnail.Width, 160u);
    EXPECT_EQ(frame.selected.last(), "05DUS");
    EXPECT_EQ(view.JobState().processCode, "05DUS");
    EXPECT_TRUE(view.Preview().Ready()); // the reframed picture was previewed with the stand-in
}

} // namespace
