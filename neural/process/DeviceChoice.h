#pragma once
// Which of the engine's devices a run uses, and the device line that names it on the endpoint.
#include "imaging/Status.h"
#include "neural/runtime/Upscaler.h"

#include <string>
#include <vector>

struct CDeviceChoice {
    CDevice device;
    int index = -1;  // the value of -g that selects this device: -1 the CPU, N Vulkan device N
};

// `devices` as ListNeuralDevices() gives them. -g -1: the CPU; -g N: Vulkan device N (any type,
// lavapipe included); no -g: the best graphics device (discrete before integrated before the others,
// never one that runs on the processor, whose Vulkan road is slower than the CPU back end), else the
// CPU. Fails when device N does not exist or lacks what the networks need: the process then exits
// with −9, never falling back to another device.
CStatus ChooseDevice(const std::vector<CDevice>& devices, bool given, int requested, CDeviceChoice& out);

// "name|index": at least four characters before the bar and six in all, no bar inside the name, ASCII.
// The CPU road names the processor after "CPU: ".
std::string DeviceLine(const CDeviceChoice& choice);
