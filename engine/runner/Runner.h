#pragma once
// CRunner: takes one full-run request (RunRequest.h) through its steps, in this order —
//   1. check    nothing to run, a run that would not fit memory, an output that cannot be written
//   2. reserve  the output name, so no other run takes it
//   3. lock     the run lock of this user's programs (retried from a timer while another program holds it)
//   4. prepare  the working copy per code, written as the neural process's input      (worker thread)
//   5. neural   the neural process, followed through its signals and its endpoint     (NeuralStep.h)
//   6. read     the result file into a picture                                        (worker thread)
//   7. finish   per-code finishing                                                    (worker thread)
//   8. save     the result and its alpha plane under the reserved name                (worker thread)
// and reports by signals, each naming its request: status lines, the pipe's messages, the progress
// thumbnail, the process's life, and Finished with a CRunResult. Nothing blocks the thread the runner
// lives on (the user-interface thread): picture work runs on a worker, the neural step waits on signals.
//
// The runner's state is the rule on what may start: one request at a time (Start refuses while one is
// under way), and Abort ends the request under way at whatever step it is in.
#include "engine/runner/RunLock.h"
#include "engine/runner/RunRequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CNeuralStep;
class QProcess;
class QThread;
namespace RawExchange {
class CRunFiles;
}

class CRunner : public QObject {
    Q_OBJECT
public:
    enum class CStep { Idle, Locking, Preparing, Neural, Reading, Finishing, Saving };

    explicit CRunner(QObject* parent = nullptr);
    ~CRunner() override;

    // Takes the request. False (and nothing happens) while another request is under way. Finished is
    // always emitted for a request that was taken, never from inside Start.
    bool Start(const CRunRequest& request);
    // Ends the request under way: the wait for the lock, the picture work (at its next check), the
    // neural process (killed). Its Finished follows with `aborted` set.
    void Abort();

    CStep Step() const { return m_step; }
    bool Busy() const { return m_step != CStep::Idle; }
    // The request under way; 0 when idle.
    quint64 Current() const { return m_request ? m_request->Id() : 0; }

signals:
    void Started(quint64 request);
    // The request moved on to `step` (Idle once it has finished).
    void StepChanged(quint64 request, CRunner::CStep step);
    void StatusLine(quint64 request, const QString& line);
    void OutputLine(quint64 request, const QString& path);
    void Description(quint64 request, const QString& text, bool warning);
    void WaitingForLock(quint64 request, bool waiting);
    // The progress thumbnail at the start, and again after a local-contrast pass.
    void ProgressThumbnail(quint64 request, const CISImageEx& thumbnail);
    // The neural process exists (`process` set) or has been reaped (null).
    void ProcessChanged(quint64 request, QProcess* process);
    void PipeMessage(quint64 request, const QByteArray& message);
    void Responding(quint64 request, bool responding);
    void Finished(const CRunResult& result);

private:
    void SetStep(CStep step);
    void Reserve();
    void TryLock();
    void Prepare();
    void Neural();
    void NeuralEnded();
    void Read();
    void FinishPicture();
    void Save();
    void Fail(const QString& sentence);
    void End();
    // Runs `work` on a worker thread and `then` back on this object's thread once it has ended.
    void OffThread(std::function<void()> work, std::function<void()> then);

    CStep m_step = CStep::Idle;
    std::optional<CRunRequest> m_request;
    CRunResult m_result;
    std::atomic<bool> m_cancel{false};
    QString m_inputFile, m_resultFile, m_reserved, m_outputPath;
    CRunLock m_lock;
    QTimer m_lockTimer;
    QElapsedTimer m_lockWaited;
    bool m_toldWaiting = false;
    std::unique_ptr<RawExchange::CRunFiles> m_runFiles;
    std::unique_ptr<CNeuralStep> m_neural;
    std::unique_ptr<QThread> m_worker;
    QElapsedTimer m_clock;
    // What the steps hand on.
    struct CWork;
    std::shared_ptr<CWork> m_work;
};
