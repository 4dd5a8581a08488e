#pragma once
// The unsharp mask of the preparation step (full run and preview): blur with Deriche's fourth-order
// recursive Gaussian of sigma = (|R| + 1) / sqrt(2 ln 255), columns first, then rows, each pass rounded
// to bytes; then o + A (o - b) per byte, truncated toward zero and clamped to 0..255. Threshold 0.
#include <cstdint>

namespace UnsharpMask {

// In place on a packed 24-bit buffer of width x height pixels.
void Apply(uint8_t* rgb, int width, int height, double radius, double amount);

// The blur alone (into `blurred`, same size as `rgb`): one column and one row pass per line.
void Blur(const uint8_t* rgb, uint8_t* blurred, int width, int height, double radius);

} // namespace UnsharpMask
