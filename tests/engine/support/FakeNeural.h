#pragma once
// Runs the engine against the scripted stand-in of the neural process (tests/cli/fake_neural_process)
// in an isolated home: HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point at a temporary folder, the runner
// starts the stand-in, and AMPLIOR_FAKE_SCRIPT tells it what to do.
#include "engine/core/EngineHost.h"
#include "engine/core/UserDiffData.h"
#include "engine/runner/BridgeRunner.h"
#include "tests/engine/support/IsolatedHome.h"

#include <QFile>
#include <functional>

class CFakeNeural {
public:
    explicit CFakeNeural(const char* script)
    {
        CBridgeRunner::SetProgramOverride(QStringLiteral(AMPLIOR_BIN_DIR "/fake_neural_process"));
        qputenv("AMPLIOR_FAKE_SCRIPT", script);
    }
    ~CFakeNeural()
    {
        CBridgeRunner::SetProgramOverride({});
        qunsetenv("AMPLIOR_FAKE_SCRIPT");
    }
    void SetScript(const char* script) { qputenv("AMPLIOR_FAKE_SCRIPT", script); }

    CIsolatedHome home;

    QString WorkFile(const QString& name) const
    {
        return CUserDiffData::WorkFolder().FilePath(name);
    }
    // The argument list the stand-in was started with (its "args" command).
    QStringList RecordedArguments() const
    {
        QFile f(WorkFile("fake-args.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// A host that records what the engine asked of it.
class CRecordingHost : public CSilentHost {
public:
    void Repaint(bool immediate) override
    {
        ++repaints;
        if (onRepaint)
            onRepaint();
    }
    int MessageBox(const QString& text, CMessageButtons buttons = CMessageButtons::Ok) override
    {
        messages << text;
        return CSilentHost::MessageBox(text, buttons);
    }
    int repaints = 0;
    QStringList messages;
    std::function<void()> onRepaint;
};
