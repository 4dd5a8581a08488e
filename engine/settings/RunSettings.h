#pragma once
// The run settings: every value the General Settings dialog edits and a run reads (size limits, simplify
// passes, device choice, arithmetic, JPEG auto-rotation, what a result keeps of its source), made from the
// stored keys. The defaults are those of the keys (SettingsKeys.h); nothing else writes one down.
#include "engine/settings/SettingsKeys.h"

class CSettingsStore;

// What a result keeps of its source: the embedded colour profile, the metadata and the alpha channel of
// pictures saved as PNG.
struct CFaithfulSettings {
    bool colourProfile = AmpliorKeys::KeepColourProfile.defaultValue != 0;
    bool metadata = AmpliorKeys::KeepMetadata.defaultValue != 0;
    bool transparency = AmpliorKeys::KeepTransparency.defaultValue != 0;

    static CFaithfulSettings Load(const CSettingsStore& store);
    void Save(CSettingsStore& store) const;
};

struct CRunSettings {
    int largestSize = AmpliorKeys::LargestSize.defaultValue;       // longest side of a result
    int largestSizeSim = AmpliorKeys::LargestSizeSim.defaultValue; // longest side of a simplified result
    int iterations = AmpliorKeys::Iterations.defaultValue;         // simplify passes (the dialog's strength + 1)
    bool cpuOnly = AmpliorKeys::CPU.defaultValue != 0;
    bool forceGpu = AmpliorKeys::ForceGPU.defaultValue != 0;
    int gpuId = AmpliorKeys::GPUID.defaultValue;                   // counted in Vulkan's device list
    bool alwaysFloat32 = AmpliorKeys::Precision.defaultValue != 0; // full runs in float32 only
    bool autoRotate = AmpliorKeys::AutpRotate.defaultValue != 0;   // turn JPEGs upright by their EXIF orientation
    CFaithfulSettings faithful;

    // The simplify strength the dialog shows: passes - 1.
    int Strength() const { return iterations - 1; }
    void SetStrength(int strength) { iterations = strength + 1; }

    // Reads every key; a device choice stored before graphics devices were listed (DeviceList absent or 1)
    // is carried over to Vulkan's list.
    static CRunSettings Load(const CSettingsStore& store);
    // Writes the keys in the order of the General Settings dialog's OK: limits, passes, devices and
    // precision, the device list they count in (DeviceList = 2), auto-rotation, what a result keeps.
    void Save(CSettingsStore& store) const;
};
