#pragma once
// CThread: the program's small worker-thread wrapper (the image browser's thumbnail loader is built on
// it). A derived class implements Work() and polls StopRequested() to return early. Start() runs Work()
// on a new thread; Stop() asks it to end and waits up to 3000 ms, dispatching the caller's events while
// it waits. A worker that ignores the request is not killed (that would leave whatever it held locked or
// half-written): Stop() reports false, forgets the thread handle and the thread is left to end on its own.
// Only destruction, which cannot let the worker run on inside a destroyed object, ends such a worker
// forcibly as the last resort. While such a worker still runs, Start() refuses: two workers would run
// Work() on the same object at once.
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

class CThread {
public:
    // How long destruction waits for a worker that ignored Stop() before ending it by force.
    static constexpr int kOrphanWaitMs = 10000;

    CThread() = default;
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stops a running thread first; then starts Work() at normal priority. True when a thread now runs;
    // false (nothing started) while a worker that ignored an earlier Stop() is still running.
    virtual bool Start();
    // Requests the stop and waits up to `timeoutMs` (3000) with event dispatch. True when it ended.
    virtual bool Stop(int timeoutMs = 3000);

    bool IsRunning() const { return m_running.load(); }
    bool StopRequested() const { return m_stop.load(); }
    bool HasHandle() const { return m_thread != nullptr; }
    // Workers of this object still running: 0 or 1 (an earlier one that ignored Stop() counts).
    int LiveWorkers() const { return m_live.load(); }

protected:
    // The work; runs on the worker thread.
    virtual void Work() = 0;

private:
    std::unique_ptr<QThread> m_thread;
    QPointer<QThread> m_orphan; // a worker that ignored Stop(); deletes itself when it ends
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_live{0}; // workers between their start and the end of Work()
};
