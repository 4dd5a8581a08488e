#include "engine/settings/SettingsGroups.h"

#include "engine/core/EngineHost.h"

using namespace AmpliorKeys;

CViewSettings CViewSettings::Load(const CSettingsStore& store)
{
    CViewSettings s;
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
    if (store.Read(DeviceList) < 2 && s.forceGpu && s.gpuId == 0) {
        s.cpuOnly = true;
        s.forceGpu = false;
    }
    return s;
}

void CViewSettings::Save(CSettingsStore& store) const
{
    store.Write(LargestSize, largestSize);
    store.Write(LargestSizeSim, largestSizeSim);
    store.Write(Iterations, iterations);
    store.WriteBool(CPU, cpuOnly);
    store.WriteBool(ForceGPU, forceGpu);
    store.Write(GPUID, gpuId);
    store.WriteBool(Precision, alwaysFloat32);
    store.Write(DeviceList, 2);
}

COutputSettings ReadOutputSettings(const CSettingsStore& store)
{
    COutputSettings s;
    s.saveToFolder = store.Read(SaveType);
    s.suffix = store.Read(Suffix);
    s.folder = store.Read(Folder);
    s.format = store.Read(SaveFormat);
    return s;
}

void WriteOutputSettings(CSettingsStore& store, const COutputSettings& settings)
{
    store.Write(SaveType, settings.saveToFolder);
    store.Write(Suffix, settings.suffix);
    store.Write(Folder, settings.folder);
    store.Write(SaveFormat, settings.format);
}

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
