#pragma once
// Unsharp mask of the processing pipelines on packed 3-byte pixels: blur with Deriche's fourth-order
// recursive Gaussian (σ = (|radius| + 1) / √(2 ln 255); columns, then rows; each line a causal plus an
// anti-causal pass started from its edge pixel; after each direction the sum is clamped to 0 … 255 and
// truncated), then out = trunc(o + amount × (o − blurred)) clamped to 0 … 255, per byte.
#include <cstdint>

// In place on `width × height` pixels of 3 bytes. Holds one picture-sized buffer (the blurred copy).
// False for a missing buffer or a zero size (nothing changes), or when memory runs out.
bool UnsharpMask(uint8_t* buffer, int width, int height, double radius, double amount);
// The same with the plain (one line at a time) filter; the fast form must give identical bytes.
bool UnsharpMaskReference(uint8_t* buffer, int width, int height, double radius, double amount);

// Blur step alone, src -> dst (both width × height × channels bytes; may be the same buffer).
bool DericheGaussianBlur(const uint8_t* src, uint8_t* dst, int width, int height, int channels, double sigma,
                         bool reference = false);
// σ of the unsharp mask for a radius.
double UnsharpSigma(double radius);
