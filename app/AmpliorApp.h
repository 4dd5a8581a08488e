#pragma once
// The application object: starts the program (settings profile, imaging library, the one document,
// main frame and view, the hand-off of "-s"/"-u" command lines, the pictures of "--open", the first-run
// device test) and shuts it down again (the imaging library last).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class CAmpliorDoc;
class CMainFrame;
#include "engine/settings/SettingsStore.h"

class CAmpliorApp : public QObject {
    Q_OBJECT
public:
    enum : int { kFirstRunDelayMs = 1000 };
    // While the program is busy when the first-run test is due, it asks again this often.
    enum : int { kFirstRunRetryMs = 200 };

    // `arguments` as the process got them (program name first). Without a store the program's own
    // profile QSettings("Orrindale", "Vantorel") is used.
    explicit CAmpliorApp(const QStringList& arguments, std::unique_ptr<CSettingsStore> store = nullptr);
    ~CAmpliorApp() override;

    // The start-up; false when the main window cannot be created.
    bool InitInstance(bool showSplash = true);
    // Destroys the frame, view and document and shuts the imaging library down, in that order.
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CAmpliorDoc& Document() { return *m_doc; }
    CSettingsStore& Store() { return *m_store; }
    // The whole command line after the program's name, as one string.
    const QString& CommandLine() const { return m_commandLine; }
    static QString CommandLineText(const QStringList& arguments);
    // The folder of the program's executable, without a trailing separator.
    static QString ProgramFolder();

    // The device test the first start offers: the Test GPU command, unless another was installed before
    // InitInstance (tests). It returns whether the test opened.
    void SetFirstRunTest(std::function<bool()> test) { m_firstRunTest = std::move(test); }
    bool firstRunTimerActive() const { return m_firstRunTimer.isActive(); }

private:
    void FirstRunTimer();

    std::unique_ptr<CSettingsStore> m_store;
    QStringList m_arguments;
    QString m_commandLine;
    std::unique_ptr<CAmpliorDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    QTimer m_firstRunTimer;
    std::function<bool()> m_firstRunTest;
};
