// The bridge runner against a scripted stand-in of the neural process: messages in order, the repeat
// rule, exit statuses, abort, start failures, the event loop during a run.
#include "engine/runner/BridgeRunner.h"
#include "tests/engine/support/FakeNeural.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

TEST(EngineRunner, HandlesMessagesInOrderAndSkipsRepeats)
{
    CFakeNeural fake("args;send:10;send:10;send:20;send:Fake Device|3;send:END;exit:0");
    CJobState state;
    state.processCode = "PIX";
    CRecordingHost host;
    QStringList seen;
    host.onRepaint = [&] { seen << QString::number(state.progress) + "/" + state.deviceText; };
    ASSERT_TRUE(CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 4800));
    EXPECT_EQ(seen, (QStringList{"10/", "20/", "20/GPU: Fake Device", "100/GPU: Fake Device"}));
    EXPECT_EQ(state.lastPipeMessage, "END");
    EXPECT_EQ(fake.RecordedArguments(), (QStringList{"-i", "full.tmp", "-m", "04DFV"}));
    EXPECT_FALSE(state.ProcessRunning());
    EXPECT_EQ(state.processAlive, 0);
    EXPECT_EQ(state.unsupportedDevice, 0);
}

TEST(EngineRunner, ThePrecisionReachesTheProcessThroughItsEnvironment)
{
    // Previews take the fastest road; full runs bf16 only where it cannot be seen, or float32 on request.
    struct Case {
        CRunVariant variant;
        int alwaysFloat32;
        const char* expected;
    };
    const Case cases[] = {{CRunVariant::Preview, 0, "fastest"},
                          {CRunVariant::Preview, 1, "fastest"},
                          {CRunVariant::Full, 0, "auto"},
                          {CRunVariant::Full, 1, "f32"}};
    CFakeNeural fake("env:AMPLIOR_PRECISION;exit:0");
    for (const Case& c : cases) {
        CJobState state;
        state.alwaysFloat32 = c.alwaysFloat32;
        CRecordingHost host;
        ASSERT_TRUE(CBridgeRunner::Run(state, host, c.variant, c.variant == CRunVariant::Full ? "full.tmp" : "prev.tmp", 0));
        QFile f(fake.WorkFile("fake-env.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromLatin1(c.expected)) << c.alwaysFloat32;
    }
}

TEST(EngineRunner, TheProcessIsGivenItsThreadSettingsSoItStartsOnce)
{
    // Without them in its environment the process starts itself a second time to set them.
    const QByteArray before = qgetenv("OMP_WAIT_POLICY");
    qunsetenv("OMP_WAIT_POLICY");
    CFakeNeural fake("env:OMP_WAIT_POLICY;exit:0");
    CJobState state;
    CRecordingHost host;
    ASSERT_TRUE(CBridgeRunner::Run(state, host, CRunVariant::Preview, "prev.tmp", 0));
    QFile f(fake.WorkFile("fake-env.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("PASSIVE"));
    if (!before.isNull())
        qputenv("OMP_WAIT_POLICY", before);
}

TEST(EngineRunner, ExitStatusMinusNineMeansUnsupportedDeviceInFullRunsOnly)
{
    CFakeNeural fake("exit:247");
    CJobState state;
    CRecordingHost host;
    CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0);
    EXPECT_EQ(state.unsupportedDevice, 1);

    CJobState preview;
    CBridgeRunner::Run(preview, host, CRunVariant::Preview, "prev.tmp", 0);
    EXPECT_EQ(preview.unsupportedDevice, 0);
    EXPECT_EQ(preview.statusText, "Processing Preview");
    EXPECT_EQ(host.repaints, 0); // the preview variant does not repaint per message

    fake.SetScript("exit:3"); // a later full run failing otherwise clears the flag
    CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0);
    EXPECT_EQ(state.unsupportedDevice, 0);
}

TEST(EngineRunner, AbortKillsAndReapsTheProcess)
{
    CFakeNeural fake("send:5;hang");
    CJobState state;
    CRecordingHost host;
    host.onRepaint = [&] { state.abortRequested = 1; }; // the user presses Abort after the first message
    QElapsedTimer clock;
    clock.start();
    CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(state.abortRequested, 1); // kept for the pipeline's failure text
    EXPECT_EQ(state.progress, 5);
    EXPECT_FALSE(state.ProcessRunning());
    EXPECT_EQ(state.unsupportedDevice, 0); // killed: exit code 0
}

TEST(EngineRunner, TheCallersEventLoopRunsDuringARun)
{
    CFakeNeural fake("sleep:300;exit:0");
    CJobState state;
    CRecordingHost host;
    int ticks = 0;
    bool sawProcess = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        sawProcess = sawProcess || state.ProcessRunning();
    });
    timer.start(20);
    CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0);
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(sawProcess); // the process record is set while events are dispatched
}

TEST(EngineRunner, StartFailureShowsTheVariantsMessage)
{
    CFakeNeural fake("exit:0");
    CBridgeRunner::SetProgramOverride(fake.home.Root() + "/no-such-program");
    CRecordingHost host;
    CJobState state;
    state.processAlive = 1;
    EXPECT_FALSE(CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0));
    CJobState preview;
    preview.previewRunning = 1;
    EXPECT_FALSE(CBridgeRunner::Run(preview, host, CRunVariant::Preview, "prev.tmp", 0));
    ASSERT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.messages[0], "CreateProcess failed (2).\nCan't start Neural Pipe Bridge");
    EXPECT_EQ(host.messages[1], "CreateProcess failed (2).\nCan't start Plugin Bridge");
    EXPECT_EQ(state.processAlive, 0);
    EXPECT_EQ(preview.previewRunning, 0);
    EXPECT_FALSE(state.ProcessRunning());
}

TEST(EngineRunner, TheProgramSitsBesideTheApplication)
{
    EXPECT_TRUE(CBridgeRunner::ExecutablePath().endsWith("/dovazeze"));
    EXPECT_TRUE(CBridgeRunner::ExecutablePath().startsWith(QCoreApplication::applicationDirPath()));
}

// How a run ended, and whether its result may be read: an abort that comes after the process wrote its
// result keeps it (the late-abort rule); one that comes before leaves none; a crash is named.
TEST(EngineRunner, OutcomeTellsHowTheProcessEndedAndWhetherItsResultCounts)
{
    struct Case {
        const char* script;
        bool abort;    // the user aborts at the first message
        bool kill;     // a signal kills the process at the first message
        CRunOutcome::CEnd end;
        bool delivered;
        RunResult::CCheck check;
    };
    const Case cases[] = {
        {"enlarge;send:1;exit:0", false, false, CRunOutcome::CEnd::Exited, true, RunResult::CCheck::Usable},
        {"enlarge;send:1;exit:6", false, false, CRunOutcome::CEnd::Exited, false, RunResult::CCheck::NotDelivered},
        {"enlarge;send:1;hang", true, false, CRunOutcome::CEnd::Aborted, true, RunResult::CCheck::Usable},
        {"send:1;hang", true, false, CRunOutcome::CEnd::Aborted, false, RunResult::CCheck::Missing},
        {"enlarge;send:1;hang", false, true, CRunOutcome::CEnd::Signalled, false, RunResult::CCheck::NotDelivered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + (c.abort ? " abort" : "") + (c.kill ? " kill" : ""));
        CFakeNeural fake(c.script);
        QFile input(fake.WorkFile("full.tmp"));
        ASSERT_TRUE(input.open(QIODevice::WriteOnly));
        const int32_t header[3] = {2, 2, 3};
        input.write(reinterpret_cast<const char*>(header), 12);
        input.write(QByteArray(12, char(9)));
        input.close();
        CJobState state;
        CRecordingHost host;
        host.onRepaint = [&] {
            if (state.progress != 1 || !state.process)
                return;
            if (c.abort)
                state.abortRequested = 1;
            if (c.kill)
                ::kill(pid_t(state.process->processId()), SIGKILL);
        };
        CRunOutcome outcome;
        ASSERT_TRUE(CBridgeRunner::Run(state, host, CRunVariant::Full, "full.tmp", 0, &outcome));
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.Delivered(), c.delivered);
        EXPECT_EQ(RunResult::Check(outcome, fake.WorkFile("full_x.tmp")), c.check);
        if (c.kill) {
            EXPECT_EQ(outcome.status, SIGKILL);
            EXPECT_TRUE(outcome.Failure().contains("killed by signal 9")) << outcome.Failure().toStdString();
        }
    }
}
