#pragma once
// The view's settings as it keeps them in memory, read once from the store and written back when the
// user confirms a dialog or a full run starts.
#include "engine/settings/SettingsStore.h"

#include <QString>

// Held by the view: size limits, simplify passes and the device choice.
struct CViewSettings {
    int largestSize = AmpliorKeys::LargestSize.defaultValue;
    int largestSizeSim = AmpliorKeys::LargestSizeSim.defaultValue;
    int iterations = AmpliorKeys::Iterations.defaultValue;
    bool cpuOnly = AmpliorKeys::CPU.defaultValue != 0;
    bool forceGpu = AmpliorKeys::ForceGPU.defaultValue != 0;
    int gpuId = AmpliorKeys::GPUID.defaultValue;

    static CViewSettings Load(const CSettingsStore& store);
    // Writes the six keys in the order of the General Settings dialog's OK.
    void Save(CSettingsStore& store) const;
};
