#include "engine/runner/RunOutcome.h"

#include <QFile>

#include <cstring>
#include <ctime>
#include <sys/stat.h>

CFileClockTime CFileClockTime::Now()
{
    timespec now{};
#ifdef CLOCK_REALTIME_COARSE
    // The clock the kernel stamps modification times with: a time read from it before a write is never
    // later than the write's stamp (the precise clock can be a few milliseconds ahead of the stamp).
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= 1; // file systems with coarser stamps: allow for their rounding
#endif
    return {int64_t(now.tv_sec), int64_t(now.tv_nsec)};
}

bool CRunOutcome::Delivered() const
{
    return (end == CEnd::Exited && status == 0) || (end == CEnd::Aborted && resultBeforeAbort);
}

QString CRunOutcome::Failure() const
{
    if (end != CEnd::Signalled)
        return {};
    const char* name = ::strsignal(status);
    return QStringLiteral("the neural process was killed by signal %1").arg(status) +
           (name ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(name)) : QString());
}

namespace RunResult {
namespace {

// The modification time of a regular file; false when there is none.
bool ModifiedAt(const QString& file, CFileClockTime& at)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
#ifdef __APPLE__
    at = {int64_t(st.st_mtimespec.tv_sec), int64_t(st.st_mtimespec.tv_nsec)};
#else
    at = {int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
#endif
    return true;
}

} // namespace

bool WrittenSince(const QString& resultFile, const CFileClockTime& since)
{
    CFileClockTime at;
    return ModifiedAt(resultFile, at) && !(at < since);
}

CCheck Check(const CRunOutcome& outcome, const QString& resultFile)
{
    if (!QFile::exists(resultFile))
        return CCheck::Missing;
    if (!outcome.Delivered())
        return CCheck::NotDelivered;
    CFileClockTime at;
    if (!ModifiedAt(resultFile, at) || at < outcome.started)
        return CCheck::Stale;
    return CCheck::Usable;
}

} // namespace RunResult
