#include "engine/core/Thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

CThread::CThread() : m_shared(std::make_shared<CShared>()) {}

CThread::~CThread()
{
    StopOrLetGo();
}

void CThread::StopOrLetGo(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    StopAndWait(waitMs, false);
    // A worker that ignored an earlier Stop() gets what is left of the wait as well.
    if (m_orphan)
        m_orphan->wait(deadline);
    // A worker still inside a step it cannot cancel finds its object gone from here on and returns
    // without touching it; its thread ends by itself.
    const std::lock_guard<std::mutex> lock(m_shared->use);
    m_shared->gone = true;
}

bool CThread::Start()
{
    if (m_thread)
        Stop();
    // A worker that ignored Stop() still runs Work() on this object: a second one beside it would share
    // every member with it. Refuse until it has ended.
    if (m_shared->live.load() > 0)
        return false;
    m_shared->stop = false;
    m_shared->running = true;
    m_shared->live = 1;
    // The thread keeps its own reference to the shared state: what it writes after Work() returns must
    // not depend on the object still being there.
    m_thread.reset(QThread::create([this, shared = m_shared] {
        Work();
        shared->running = false;
        shared->live = 0;
    }));
    m_thread->start(QThread::NormalPriority);
    return m_thread != nullptr;
}

bool CThread::Stop(int timeoutMs)
{
    return StopAndWait(timeoutMs, true);
}

bool CThread::StopAndWait(int timeoutMs, bool dispatchEvents)
{
    m_shared->stop = true;
    if (!m_thread)
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_thread->wait(dispatchEvents ? QDeadlineTimer(10) : deadline))
            break;
        // Events of the caller keep flowing while it waits.
        if (dispatchEvents && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    if (m_thread->isFinished()) {
        m_thread.reset();
        return true;
    }
    // The worker ignores the request: forget it without killing it; when it ends, QThread cleans up.
    QThread* orphan = m_thread.release();
    QObject::connect(orphan, &QThread::finished, orphan, &QObject::deleteLater);
    m_orphan = orphan;
    return false;
}
