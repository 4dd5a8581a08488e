#include "engine/core/Thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

CThread::~CThread()
{
    Stop();
    // A worker that ignored an earlier Stop() still runs Work() on this object: it is waited for, since
    // ending a thread from outside leaves whatever it held half done. Only one that is still running after
    // a long wait is ended by force.
    if (m_orphan && !m_orphan->wait(QDeadlineTimer(kOrphanWaitMs))) {
        m_orphan->terminate();
        m_orphan->wait();
    }
}

bool CThread::Start()
{
    if (m_thread)
        Stop();
    // A worker that ignored Stop() still runs Work() on this object: a second one beside it would share
    // every member with it. Refuse until it has ended.
    if (m_live.load() > 0)
        return false;
    m_stop = false;
    m_running = true;
    m_live = 1;
    m_thread.reset(QThread::create([this] {
        Work();
        m_running = false;
        m_live = 0;
    }));
    m_thread->start(QThread::NormalPriority);
    return m_thread != nullptr;
}

bool CThread::Stop(int timeoutMs)
{
    m_stop = true;
    if (!m_thread)
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_thread->wait(QDeadlineTimer(10)))
            break;
        // Events of the caller keep flowing while it waits.
        if (QCoreApplication::instance())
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
