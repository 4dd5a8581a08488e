#pragma once
// CThread: the program's small worker-thread wrapper (the image browser's thumbnail loader is built on
// it). A derived class implements Work() and polls StopRequested() to return early. Start() runs Work()
// on a new thread; Stop() asks it to end and waits up to 3000 ms, dispatching the caller's events while
// it waits. A worker that ignores the request is not killed (that would leave whatever it held locked or
// half-written): Stop() reports false, forgets the thread handle and the thread is left to end on its own.
// While such a worker still runs, Start() refuses: two workers would run Work() on the same object at
// once.
//
// No thread is ever ended from outside. A worker may sit in a step it cannot cancel (a codec decoding a
// picture) when its object is destroyed; destruction then waits only briefly and lets the worker go. To
// be let go safely, a worker keeps a copy of Shared() and touches its object only inside a CObjectUse
// that says the object is still there; once it is gone, the worker drops what it made and returns
// without touching any member. (Its thread object is deleted by the event loop once the thread ends.)
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class CThread {
public:
    // How long destruction waits for a worker to notice the stop before letting it go.
    static constexpr int kLetGoWaitMs = 250;

    CThread();
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stops a running thread first; then starts Work() at normal priority. True when a thread now runs;
    // false (nothing started) while a worker that ignored an earlier Stop() is still running.
    virtual bool Start();
    // Requests the stop and waits up to `timeoutMs` (3000) with event dispatch. True when it ended.
    virtual bool Stop(int timeoutMs = 3000);

    bool IsRunning() const { return m_shared->running.load(); }
    bool StopRequested() const { return m_shared->stop.load(); }
    bool HasHandle() const { return m_thread != nullptr; }
    // Workers of this object still running: 0 or 1 (an earlier one that ignored Stop() counts).
    int LiveWorkers() const { return m_shared->live.load(); }

    // What the worker and its object share; it outlives the object as long as the worker holds a copy.
    struct CShared {
        std::atomic<bool> stop{false};
        std::atomic<bool> running{false};
        std::atomic<int> live{0}; // workers between their start and the end of Work()
        std::mutex use;           // held while the worker uses its object, and while the object lets go
        bool gone = false;        // the object no longer exists (under `use`)
    };
    // Holds the object for the worker for its scope; false when the object has been let go of.
    class CObjectUse {
    public:
        explicit CObjectUse(const std::shared_ptr<CShared>& shared) : m_lock(shared->use), m_there(!shared->gone) {}
        explicit operator bool() const { return m_there; }

    private:
        std::lock_guard<std::mutex> m_lock;
        bool m_there;
    };

protected:
    // The work; runs on the worker thread.
    virtual void Work() = 0;
    std::shared_ptr<CShared> Shared() const { return m_shared; }
    // Stops the worker, waiting up to `waitMs`; a worker still busy after that is let go (see above).
    // Derived classes call it first in their destructor, while their members still exist. No events are
    // dispatched while it waits (they could reach an owner that is being destroyed).
    void StopOrLetGo(int waitMs = kLetGoWaitMs);

private:
    bool StopAndWait(int timeoutMs, bool dispatchEvents);

    std::shared_ptr<CShared> m_shared;
    std::unique_ptr<QThread> m_thread;
    QPointer<QThread> m_orphan; // a worker that ignored Stop(); deletes itself when it ends
};
