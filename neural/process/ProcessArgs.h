#pragma once
// The command line of dovazeze:
//   dovazeze -i <input> -m <model> [-s <passes> -o <longest side>] [-g <device>]
// -i  raw pixel file; a bare name lies in the per-user working folder, an absolute path is taken as it is
// -m  model name ("01DFC", "05DUS", ...)
// -s  simplify passes (1 or more); -o the longest side of the expected result in pixels
// -g  -1 runs on the CPU, N on Vulkan device N (enumeration order); without -g the best device is chosen
// Parsing is strict: every switch at most once, numbers whole and in range, no stray arguments.
#include "imaging/Status.h"

#include <string>

struct CProcessArgs {
    std::string input;
    std::string model;
    int passes = 0;       // 0: no simplify
    int longestSide = 0;  // 0: not given
    bool deviceGiven = false;
    int device = 0;       // -1: CPU; N: device N (meaningful when deviceGiven)
};

constexpr int kMaxSimplifyPasses = 64;
constexpr int kMaxLongestSide = 1 << 20;

// Parses argv; the status names the offending switch or value.
CStatus ParseProcessArgs(int argc, char* const argv[], CProcessArgs& out);

// One line of usage for error messages.
const char* ProcessUsage();
