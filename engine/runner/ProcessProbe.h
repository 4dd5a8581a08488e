#pragma once
// Tells whether a running child process still responds: stopped (SIGSTOP, a debugger) or using no
// processor time at all. The runner samples its neural process about once a second while it waits.
#include <QtGlobal>

#include <chrono>
#include <optional>

struct CProcessSample {
    bool known = false;    // the system told us (Linux: /proc/<pid>/stat); false elsewhere or when gone
    bool stopped = false;  // stopped by a signal or a tracer
    quint64 cpuTicks = 0;  // processor time used so far, all threads, in clock ticks
};

CProcessSample SampleProcess(qint64 pid);

// Follows one process's samples and the messages it sends, and decides when it does not respond: stopped
// for `stoppedAfter`, or neither a message nor processor time for `idleAfter`.
class CStallWatch {
public:
    using Clock = std::chrono::steady_clock;
    CStallWatch(std::chrono::milliseconds stoppedAfter, std::chrono::milliseconds idleAfter, Clock::time_point now);

    void MessageArrived(Clock::time_point now);
    // Takes a sample; returns whether the process does not respond now.
    bool Sample(const CProcessSample& sample, Clock::time_point now);
    bool Stalled() const { return m_stalled; }
    bool StoppedNow() const { return m_stoppedSince.has_value(); }

private:
    std::chrono::milliseconds m_stoppedAfter;
    std::chrono::milliseconds m_idleAfter;
    Clock::time_point m_lastActivity;
    std::optional<Clock::time_point> m_stoppedSince;
    quint64 m_lastTicks = 0;
    bool m_haveTicks = false;
    bool m_stalled = false;
};
