#pragma once
// The "Test GPU" dialog: the report log, the progress bar and the result pane around the engine's GPU
// test. "Run Benchmark Test" runs the neural process once on the test picture and reports device, time,
// speed ranking and whether the result is usable; a failed test offers CPU-only processing; "Vulkan Info"
// opens the driver's summary report (or says why there is none) and "List of supported GPUs" a public
// device list. Window close is
// refused while the test runs; the CPU-only flag is handed back however the dialog ends.
#include "controls/CBlackDlg.h"
#include "engine/gputest/GpuTest.h"

class CImgWnd;
class CMacProgressCtrl;
class CSettingsStore;
class QPlainTextEdit;
struct CJobState;

class CGPUTest : public CBlackDlg, public CGpuTestView {
    Q_OBJECT
public:
    enum ControlId : int {
        kRun = 1, kClose = 2, kProgress = 1012, kLog = 1017, kSupportedList = 1139, kAbort = 1142, kHint = 1143,
        kVulkanInfo = 1145, kResultFrame = 199,
    };
    static DlgTemplate Template();
    // What "Vulkan Info" says when no report could be opened.
    static const QString kNoVulkanTool;
    static const QString kNoVulkanReport;

    // The caller's device settings; `programFolder` as for CGpuTest (empty: the program's folder).
    CGPUTest(bool cpuOnly, bool forceGpu, int gpuId, QWidget* parent = nullptr, const QString& programFolder = {});

    // Handed back to the caller, whatever ended the dialog.
    bool CpuOnly() const { return m_test.CpuOnly(); }
    CGpuTest& Test() { return m_test; }
    QString LogText() const;
    CMacProgressCtrl* Progress() const { return m_progress; }
    CImgWnd* ResultPane() const { return m_pane; }

    // CGpuTestView
    void ShowLog(const QString& text) override;
    void SetProgress(int percent) override;
    void SetControls(const CGpuTestControls& controls) override;
    void ShowResult(const CISImageEx& picture) override;
    int MessageBox(const QString& text, CMessageButtons buttons) override;
    void OpenWithDesktop(const QString& pathOrUrl) final;

protected:
    // Hands a file or web address to the desktop (tests record it instead). False when the desktop has no
    // program for it.
    virtual bool LaunchWithDesktop(const QString& pathOrUrl);
    void OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunVulkanInfo();

    QString m_programFolder;
    bool m_opened = false; // the desktop was asked to open something since the flag was cleared
    CGpuTest m_test;
    CMacProgressCtrl* m_progress = nullptr;
    CImgWnd* m_pane = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

// The "Test GPU" command: the dialog over `parent` with the job state's device settings; afterwards the
// CPU-only flag goes back into the job state and into `store` (null: the program's own profile). Returns
// the flag.
int RunGpuTestCommand(CJobState& state, QWidget* parent, CSettingsStore* store = nullptr);
