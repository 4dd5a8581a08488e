#pragma once
// The model names of the command line ("01DFC", "05DUS", ...) and the networks that serve them, read from
// models/names.json beside the executable. The file describes each network (files, storage format,
// pixel normalisation, channel order) and maps every model name to one network with tiling hints.
// The file is data from disk: its entries are checked before use.
#include "imaging/Status.h"
#include "neural/runtime/Upscaler.h"

#include <filesystem>
#include <string>
#include <vector>

struct CModelName {
    std::string name;        // "01DFC"
    std::string network;     // key of the network in the file ("esrgan-thick-x4")
    CModelEntry entry;       // ready for CUpscaler::Load (folder set to the models folder); a network
                             // marked "addNearestInput" (it outputs a correction to the nearest-neighbour
                             // enlargement of its input) has entry.addsNearestInput set, so the runtime
                             // adds that enlargement before rounding
    bool bf16Invisible = false;  // the network's bf16 results differ from float32 by less than anyone
                                 // can see (measured by bench/neural_roads.sh); see PrecisionChoice.h
};

// Reads names.json in `modelsFolder` and returns the entry of `name`. Codes are compared exactly.
// An unknown name fails with code kUnknownModel; a damaged file with code kBadManifest.
CStatus FindModelName(const std::filesystem::path& modelsFolder, const std::string& name, CModelName& out);

// All names of the file, in file order (for messages and tests).
CStatus ListModelNames(const std::filesystem::path& modelsFolder, std::vector<std::string>& names);

// The network files of `model` that are missing from its folder (empty when all are there).
std::vector<std::string> MissingNetworkFiles(const CModelName& model);

constexpr int kUnknownModel = 2;
constexpr int kBadManifest = 3;
