#pragma once
// The settings as their holders keep them in memory, read once from the store and written back when the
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

// Held by the main frame and edited in the right panel: where and how results are saved.
struct COutputSettings {
    int saveType = AmpliorKeys::SaveType.defaultValue;  // 0 beside the input, 1 into folder
    QString suffix = QString::fromUtf8(AmpliorKeys::Suffix.defaultValue);
    QString folder = QString::fromUtf8(AmpliorKeys::Folder.defaultValue);
    int saveFormat = AmpliorKeys::SaveFormat.defaultValue;  // 0 JPEG, 1 PNG

    static COutputSettings Load(const CSettingsStore& store);
    void Save(CSettingsStore& store) const;
};
