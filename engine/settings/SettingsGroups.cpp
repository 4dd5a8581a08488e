#include "engine/settings/SettingsGroups.h"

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
}
