#pragma once
// How one neural run ended, and whether the result file beside its input may be read. A result is read
// only when it is this run's: the process this run started exited with success, or the user's abort came
// after that process had written its result; and the file is not older than the run's start. So a file
// left by an earlier run, or written by some other process (an orphan of a killed program), never passes
// for this run's picture.
#include <QString>

#include <cstdint>

// A point on the clock the file system stamps files with (on Linux its coarse real-time clock, which is
// never ahead of a modification time stamped later).
struct CFileClockTime {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    static CFileClockTime Now();
    bool operator<(const CFileClockTime& other) const
    {
        return seconds != other.seconds ? seconds < other.seconds : nanoseconds < other.nanoseconds;
    }
};

struct CRunOutcome {
    enum class CEnd {
        NotStarted, // the process could not be started
        Exited,     // it ended by itself with `status`
        Signalled,  // a signal ended it (not the runner's abort): `status` is the signal
        Aborted,    // the runner ended it on the user's abort
    };
    CEnd end = CEnd::NotStarted;
    int status = 0;
    // Aborted: the process had already written this run's result when the abort came.
    bool resultBeforeAbort = false;
    CFileClockTime started; // when the run started the process

    // The process delivered a result: it exited with success, or was aborted after writing its result.
    bool Delivered() const;
    // Why a process failed in a way the result line names: "the neural process was killed by signal 9
    // (Killed)". Empty otherwise.
    QString Failure() const;
};

namespace RunResult {

enum class CCheck {
    Usable,       // this run's result: read it
    NotDelivered, // the process did not deliver one (failed, killed, aborted before writing)
    Missing,      // no result file
    Stale,        // a result file older than the run's start
};

// Whether `resultFile` may be read as the result of the run described by `outcome`.
CCheck Check(const CRunOutcome& outcome, const QString& resultFile);

// Whether `resultFile` exists and was written since `since` (the abort rule asks this before the kill).
bool WrittenSince(const QString& resultFile, const CFileClockTime& since);

} // namespace RunResult
