#include "engine/runner/BridgeRunner.h"

#include "engine/catalogue/Catalogue.h"
#include "engine/core/UserDiffData.h"
#include "engine/runner/PipeMessages.h"
#include "imaging/contract/EndpointClient.h"
#include "imaging/contract/NeuralContract.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <cerrno>

namespace {

QString& ProgramOverride()
{
    static QString program;
    return program;
}

// The error number the platform gives for a program that cannot be started.
int StartErrorCode(const QString& program, QProcess::ProcessError error)
{
    const QFileInfo info(program);
    if (!info.exists())
        return ENOENT;
    if (!info.isExecutable() || info.isDir())
        return EACCES;
    return error == QProcess::FailedToStart ? EIO : int(error);
}

QString ProgramLockPath()
{
    return CUserDiffData::WorkFolder().FilePath(QStringLiteral("run.lock"));
}

} // namespace

QString CBridgeRunner::ExecutablePath()
{
    if (!ProgramOverride().isEmpty())
        return ProgramOverride();
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/dovazeze.exe"));
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dovazeze");
#endif
}

void CBridgeRunner::SetProgramOverride(const QString& program)
{
    ProgramOverride() = program;
}

QStringList CBridgeRunner::Arguments(const CJobState& state, const QString& inputName, int expectedLongSide)
{
    QStringList args{QStringLiteral("-i"), inputName, QStringLiteral("-m"), Catalogue::ModelForCode(state.processCode)};
    if (Catalogue::Entry(state.processCode).simplifyPasses)
        args << QStringLiteral("-s") << QString::number(std::max(1, state.simplifyPasses)) << QStringLiteral("-o")
             << QString::number(expectedLongSide);
    if (state.cpuOnly)
        args << QStringLiteral("-g") << QStringLiteral("-1");
    else if (state.forceDevice)
        args << QStringLiteral("-g") << QString::number(state.deviceIndex);
    return args;
}

namespace {
// The arithmetic the process uses reaches it through its environment (its command line stays as the
// contract fixes it): previews take the fastest road; full runs take bf16 only where its difference
// cannot be seen, or float32 when the user asked for it.
QProcessEnvironment ProcessEnvironment(const CJobState& state, CRunVariant variant)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AMPLIOR_PRECISION"), variant == CRunVariant::Preview ? QStringLiteral("fastest")
                                                    : state.alwaysFloat32           ? QStringLiteral("f32")
                                                                                    : QStringLiteral("auto"));
    return env;
}

// User-interface thread only, like the runs themselves.
CBridgeRunner::CRunTimes g_lastRun;
} // namespace

bool CBridgeRunner::Run(CJobState& state, CEngineHost& host, CRunVariant variant, const QString& inputName,
                        int expectedLongSide)
{
    const bool full = variant == CRunVariant::Full;
    state.abortRequested = 0;
    if (full) {
        state.processAlive = 0;
        state.unsupportedDevice = 0;
    }
    const QString program = ExecutablePath();
    state.progress = 0;
    g_lastRun.started = std::chrono::steady_clock::now();

    QProcess process;
    process.setProgram(program);
    process.setArguments(Arguments(state, inputName, expectedLongSide));
    process.setProcessEnvironment(ProcessEnvironment(state, variant));
    // The process's own output never mixes with the front end's standard output; its diagnostics go on.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        const int code = StartErrorCode(program, process.error());
        host.MessageBox(full ? QStringLiteral("CreateProcess failed (%1).\nCan't start Neural Pipe Bridge").arg(code)
                             : QStringLiteral("CreateProcess failed (%1).\nCan't start Plugin Bridge").arg(code));
        if (full)
            state.processAlive = 0;
        else
            state.previewRunning = 0;
        return false;
    }

    state.process = &process;
    state.processAlive = 1;
    if (!full) {
        state.previewRunning = 1;
        state.statusText = QStringLiteral("Processing Preview");
    }

    CEndpointClient endpoint;
    // Every message waiting now, in order, one read each.
    auto readAll = [&] {
        std::string message;
        while (endpoint.TryRead(message) == CEndpointClient::CRead::Message)
            if (PipeMessages::Handle(state, QByteArray::fromStdString(message)) && full)
                host.Repaint(false);
    };
    bool killed = false;
    while (state.process) {
        if (process.waitForFinished(10) || process.state() == QProcess::NotRunning)
            break;
        if (state.abortRequested) {
            process.kill();
            process.waitForFinished(-1);
            killed = true;
            break;
        }
        // Painting, the Abort command and timers of the caller keep working while the process runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!endpoint.IsOpen()) {
            if (!endpoint.PeerClosed())
                endpoint.ConnectToProcess(); // not there yet while the process starts: next round
            continue;
        }
        readAll();
    }
    if (state.process && state.abortRequested && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        killed = true;
    }
    // Messages written just before the process ended are still handled, in order.
    if (!killed)
        readAll();

    const int exitCode = killed ? 0 : process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (full && NeuralContract::IsDeviceUnusable(exitCode))
        state.unsupportedDevice = 1;
    endpoint.Close();
    state.processAlive = 0;
    state.process = nullptr;
    g_lastRun.reaped = std::chrono::steady_clock::now();
    return true;
}

CBridgeRunner::CRunTimes CBridgeRunner::LastRunTimes()
{
    return g_lastRun;
}

void CBridgeRunner::Terminate(CJobState& state)
{
    if (!state.process)
        return;
    if (state.process->state() != QProcess::NotRunning) {
        state.process->kill();
        state.process->waitForFinished(-1);
    }
    state.processAlive = 0;
    state.process = nullptr;
}

CRunLock::CRunLock() : m_lock(std::make_unique<QLockFile>(ProgramLockPath()))
{
    m_lock->setStaleLockTime(0); // a lock is stale only when its owner no longer runs
}

CRunLock::~CRunLock()
{
    Release();
}

bool CRunLock::Acquire(const std::function<void()>& waiting)
{
    bool told = false;
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            return false; // the lock file cannot be created at all
        if (!told && waiting) {
            waiting();
            told = true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

void CRunLock::Release()
{
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}
