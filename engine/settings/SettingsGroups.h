#pragma once
// The output settings as the main frame keeps them in memory, read once from the store and written back
// when a full run starts. The run settings (RunSettings.h) are the other group.
#include "engine/settings/RunSettings.h"
#include "engine/settings/SettingsStore.h"

#include <QString>

// Held by the main frame and edited in the right panel: where and how results are saved (`SaveType`,
// `Suffix`, `Folder`, `SaveFormat`). A first start reads "_CLV", beside the input, JPEG.
struct COutputSettings;
COutputSettings ReadOutputSettings(const CSettingsStore& store);
// Written back at the start of every full run.
void WriteOutputSettings(CSettingsStore& store, const COutputSettings& settings);
