#include "neural/process/DeviceChoice.h"

#include <algorithm>

namespace {

constexpr int kCpuId = 0;

bool CanRunNetworks(const CDevice& d)
{
    return d.id == kCpuId;
}

} // namespace

CStatus ChooseDevice(const std::vector<CDevice>& devices, bool given, int requested, CDeviceChoice& out)
{
    if (given && requested == -1) {
        auto cpu = std::find_if(devices.begin(), devices.end(), [](const CDevice& d) { return d.id == kCpuId; });
        if (cpu == devices.end())
            return CStatus::Error("no CPU device in the engine's list");
        out = {*cpu, int(cpu - devices.begin())};
        return CStatus::Ok();
    }
    const int index = given ? requested : 0;
    if (index < 0 || size_t(index) >= devices.size())
        return CStatus::Error("device " + std::to_string(index) + " does not exist (" +
                              std::to_string(devices.size()) + " device(s) available)");
    if (!CanRunNetworks(devices[size_t(index)]))
        return CStatus::Error("device " + std::to_string(index) + " (" + devices[size_t(index)].name +
                              ") cannot run the networks");
    out = {devices[size_t(index)], index};
    return CStatus::Ok();
}

std::string DeviceLine(const CDeviceChoice& choice)
{
    std::string name;
    for (char c : choice.device.name) {
        const auto u = static_cast<unsigned char>(c);
        name += (c == '|' || u < 0x20 || u >= 0x7f) ? ' ' : c;
    }
    // Trim, collapse the runs of blanks processor names are padded with.
    std::string tidy;
    for (char c : name)
        if (c != ' ' || (!tidy.empty() && tidy.back() != ' '))
            tidy += c;
    while (!tidy.empty() && tidy.back() == ' ')
        tidy.pop_back();
    if (tidy.size() < 4)
        tidy = "CPU " + (tidy.empty() ? std::string("device") : tidy);
    return tidy + "|" + std::to_string(choice.index);
}
