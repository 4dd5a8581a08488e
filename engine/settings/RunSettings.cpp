#include "engine/settings/RunSettings.h"

#include "engine/settings/SettingsStore.h"

using namespace AmpliorKeys;

// The device list Save writes: Vulkan's enumeration order.
static constexpr int kVulkanDeviceList = 2;

CFaithfulSettings CFaithfulSettings::Load(const CSettingsStore& store)
{
    CFaithfulSettings s;
    s.colourProfile = store.ReadBool(KeepColourProfile);
    s.metadata = store.ReadBool(KeepMetadata);
    s.transparency = store.ReadBool(KeepTransparency);
    return s;
}

void CFaithfulSettings::Save(CSettingsStore& store) const
{
    store.WriteBool(KeepColourProfile, colourProfile);
    store.WriteBool(KeepMetadata, metadata);
    store.WriteBool(KeepTransparency, transparency);
}

CRunSettings CRunSettings::Load(const CSettingsStore& store)
{
    CRunSettings s;
    s.largestSize = store.Read(LargestSize);
    s.largestSizeSim = store.Read(LargestSizeSim);
    s.iterations = store.Read(Iterations);
    s.cpuOnly = store.ReadBool(CPU);
    s.forceGpu = store.ReadBool(ForceGPU);
    s.gpuId = store.Read(GPUID);
    s.alwaysFloat32 = store.ReadBool(Precision);
    // A device chosen before graphics devices were listed keeps what it chose: device 0 was the
    // processor, which is the CPU setting now (device 0 is the first graphics device). Other numbers
    // named no device then and name the graphics device of that number now.
    if (store.Read(DeviceList) < kVulkanDeviceList && s.forceGpu && s.gpuId == 0) {
        s.cpuOnly = true;
        s.forceGpu = false;
    }
    s.autoRotate = store.ReadBool(AutpRotate);
    s.faithful = CFaithfulSettings::Load(store);
    return s;
}

void CRunSettings::Save(CSettingsStore& store) const
{
    store.Write(LargestSize, largestSize);
    store.Write(LargestSizeSim, largestSizeSim);
    store.Write(Iterations, iterations);
    store.WriteBool(CPU, cpuOnly);
    store.WriteBool(ForceGPU, forceGpu);
    store.Write(GPUID, gpuId);
    store.WriteBool(Precision, alwaysFloat32);
    store.Write(DeviceList, kVulkanDeviceList);
    store.WriteBool(AutpRotate, autoRotate);
    faithful.Save(store);
}
