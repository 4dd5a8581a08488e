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
    bool alwaysFloat32 = AmpliorKeys::Precision.defaultValue != 0;

    static CViewSettings Load(const CSettingsStore& store);
    // Writes the keys in the order of the General Settings dialog's OK, then the device list they count in
    // (DeviceList).
    void Save(CSettingsStore& store) const;
};

// Held by the main frame and edited in the right panel: where and how results are saved (`SaveType`,
// `Suffix`, `Folder`, `SaveFormat`). A first start reads "_CLV", beside the input, JPEG.
struct COutputSettings;
COutputSettings ReadOutputSettings(const CSettingsStore& store);
// Written back at the start of every full run.
void WriteOutputSettings(CSettingsStore& store, const COutputSettings& settings);

// Held by the document: what a result keeps of its source. Read once; written when the General
// Settings dialog is confirmed.
struct CFaithfulSettings {
    bool colourProfile = AmpliorKeys::KeepColourProfile.defaultValue != 0;
    bool metadata = AmpliorKeys::KeepMetadata.defaultValue != 0;
    bool transparency = AmpliorKeys::KeepTransparency.defaultValue != 0;

    static CFaithfulSettings Load(const CSettingsStore& store);
    void Save(CSettingsStore& store) const;
};
