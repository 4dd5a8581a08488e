#pragma once
// Which of the engine's devices a run uses, and the device line that names it on the endpoint.
#include "imaging/Status.h"
#include "neural/runtime/Upscaler.h"

#include <string>
#include <vector>

struct CDeviceChoice {
    CDevice device;
    int index = 0;  // position in the engine's list: the value of -g that selects this device
};

// -g -1: the CPU; -g N: the N-th device of `devices` (best first); no -g: the first, the best.
// Fails when N lies beyond the list or the device cannot run the networks: the process then exits
// with −9. Only the CPU runs networks today.
CStatus ChooseDevice(const std::vector<CDevice>& devices, bool given, int requested, CDeviceChoice& out);

// "name|index": at least four characters before the bar and six in all, no bar inside the name, ASCII.
std::string DeviceLine(const CDeviceChoice& choice);
