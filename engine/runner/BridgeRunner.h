#pragma once
// The program's side of the neural process: builds its argument list, starts it beside the program,
// follows its progress and device messages over its local endpoint (imaging/contract/) while the caller's event
// loop keeps running, honours an abort request by killing and reaping it, and reads its exit status.
// Everything runs on the user-interface thread; the job state's process record is set for exactly as long
// as the process exists.
#include "engine/core/EngineHost.h"
#include "engine/core/JobState.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QLockFile;

enum class CRunVariant { Full, Preview };

class CBridgeRunner {
public:

    // The neural process beside the program: applicationDirPath()/dovazeze (".exe" on Windows), or the
    // program set with SetProgramOverride.
    static QString ExecutablePath();
    // Replaces the neural process by another program (a scripted stand-in for tests and the pipeline
    // benchmark). Empty restores the real one. Set only by code, never from the environment.
    static void SetProgramOverride(const QString& program);

    // The arguments after the program: "-i <input> -m <model>", for BRU4 "-i <input> -m <model> -s <passes>
    // -o <longSide>", then "-g -1" (CPU only), "-g <index>" (force device) or nothing.
    static QStringList Arguments(const CJobState& state, const QString& inputName, int expectedLongSide);

    // Runs one job to its end (see the class comment). Returns after the process has ended, was aborted,
    // or could not be started (then the host has shown "CreateProcess failed (%d).\n..." and the flags are
    // cleared). The result file, not the return value, tells whether the run succeeded; the return value
    // is false only when the process could not be started.
    static bool Run(CJobState& state, CEngineHost& host, CRunVariant variant, const QString& inputName,
                    int expectedLongSide);

    // Ends a process that is still running (the view's destruction): kill, reap, clear the record.
    static void Terminate(CJobState& state);

    // When the last run asked for its process and when the process had been reaped (benchmarks take the
    // neural process's whole life off the time a front end needs around it).
    struct CRunTimes {
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::time_point reaped;
    };
    static CRunTimes LastRunTimes();
};

// Serialises neural runs of all of this user's programs (desktop program, command-line front end, tests
// sharing a HOME): they share the working files "full.tmp"/"prev.tmp" and the endpoint name. A pipeline
// holds one from writing its input until it has read the result. Waiting keeps the event loop running.
class CRunLock {
public:
    CRunLock();
    ~CRunLock();
    // Waits until the lock is held. `waiting` is called once if another program holds it.
    bool Acquire(const std::function<void()>& waiting = {});
    void Release();

private:
    std::unique_ptr<QLockFile> m_lock;
};
