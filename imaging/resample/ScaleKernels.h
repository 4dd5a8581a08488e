#pragma once
// The two passes of the two-pass resampler on packed 8-bit data. For every output sample:
// acc = 0 (32-bit float); for each tap in window order acc = float(double(byte) × weight + double(acc));
// output = acc truncated toward zero, taken modulo 256. The fast forms compute several outputs in parallel
// vector lanes with exactly that order and rounding per output, so their bytes equal the reference's.
#include "imaging/resample/Contributions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace resample {

// Horizontal: `rows` rows of srcWidth × channels bytes -> rows of table-length × channels bytes.
void HorizontalReference(const uint8_t* src, int srcWidth, int rows, int channels, const CContribTable& table,
                         uint8_t* dst);
// Vertical: `elems` bytes a row (destination width × channels), source rows -> table-length rows.
void VerticalReference(const uint8_t* src, size_t elems, const CContribTable& table, uint8_t* dst);

// Fast forms, dispatched at run time to the best instruction set of the processor (AVX-512, AVX2, plain).
void Horizontal(const uint8_t* src, int srcWidth, int rows, int channels, const CContribTable& table, uint8_t* dst);
void Vertical(const uint8_t* src, size_t elems, const CContribTable& table, uint8_t* dst);

// Name of the instruction set the fast forms use on this processor ("avx512", "avx2", "plain").
const char* KernelName();
// For tests and benchmarks: the instruction sets this processor can run ("plain" always first), and a
// way to use one of them (an empty or unknown name returns to the detected best).
std::vector<std::string> AvailableKernels();
void UseKernels(const std::string& name);

} // namespace resample
