#pragma once
// Exit codes of dovazeze. The program interprets only kExitDeviceUnusable (−9, seen as 247 on POSIX);
// the others tell a person or a script what failed. Every failure also writes one line to standard error.
enum ProcessExit : int {
    kExitOk = 0,
    kExitUsage = 2,           // bad command line
    kExitInput = 3,           // input missing, unreadable or not a raw pixel file
    kExitModel = 4,           // unknown model name, damaged model list, or network files missing or damaged
    kExitMemory = 5,          // the picture or its result cannot be allocated
    kExitFailed = 6,          // the network failed, or the result could not be written
    kExitInterrupted = 7,     // stopped by a signal before the result was written
    kExitDeviceUnusable = -9, // the requested device cannot run the networks
};
