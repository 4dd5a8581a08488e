#pragma once
// Whether a picture fits the memory the system can still give, checked before anything is allocated: a
// small file can announce a picture of gigabytes (a 2.6 MB PNG of one colour decodes to 2.7 GB at
// 30000 × 30000), and a picture the kernel cannot hold ends the program with everything unsaved. Checked
// when a picture is loaded (the decoded picture and the decoder's working copy) and again when a run
// starts (the working copy, the neural result and the finishing's own buffers).
#include "engine/catalogue/Catalogue.h"
#include "imaging/Status.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace MemoryBudget {

// Bytes the system can still give this program: MemAvailable of /proc/meminfo, or the figure set for
// tests. 0 when unknown (then every check passes).
uint64_t Available();
// Replaces the system's figure (tests); empty restores it.
void SetAvailableForTesting(std::optional<uint64_t> bytes);

// Bytes a load of a width × height picture holds at its peak: the decoded 24-bit picture, the decoder's
// copy of it and the thumbnails.
uint64_t LoadNeed(unsigned width, unsigned height);
// Bytes a full run of `entry` holds at its peak besides the loaded picture, for a source of width × height
// and the size limits: the larger of the preparation (the working copy and each resize on it, which holds
// the old picture, an intermediate and the new one) and the neural result with the finishing's buffers
// (the working copy is gone by then). bench/engine_memory_bench.cpp holds it against measured peaks.
uint64_t RunNeed(const CCatalogueEntry& entry, unsigned width, unsigned height, int largestSize, int largestSizeSim);

// Ok, or a status naming the picture's size, what it needs and what is available:
// "picture too large: 60000 × 60000 (needs 21.6 GB, 18.0 GB available)".
CStatus CheckLoad(unsigned width, unsigned height);
CStatus CheckRun(const CCatalogueEntry& entry, unsigned width, unsigned height, int largestSize, int largestSizeSim);

} // namespace MemoryBudget
