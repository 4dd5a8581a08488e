#pragma once
// The simplify effect of the 3D Art Simplify process: flattens a rendered picture towards a vector-like
// look before the line-art network enlarges it (the network then draws the patch borders as clean
// edges). Each pass is an edge-preserving mean-shift filter that pulls every pixel to the colour mode of
// its neighbourhood: fine texture and noise turn into flat patches while the edges between regions stay
// sharp; each pass starts from the patches of the previous one and its colour window widens. A final
// palette step then maps the picture onto a few colours found by k-means, fewer with more passes, so
// smooth shading becomes flat bands as in vector art.
#include <cstddef>
#include <cstdint>

// One flattening pass in place; `pass` counts from 0 and widens the colour window of later passes.
void SimplifyPass(uint8_t* pixels, int width, int height, std::size_t stride, int pass);

// The number of palette colours after `passes` passes: 48 / passes, at least 6.
int SimplifyPaletteSize(int passes);

// Maps the picture onto SimplifyPaletteSize(passes) colours chosen by k-means (deterministic seed).
void SimplifyPalette(uint8_t* pixels, int width, int height, std::size_t stride, int passes);

// Flattens `passes` times in place and applies the palette step: `pixels` holds height rows of width x 3 bytes (any channel order,
// the filter treats the three channels alike), `stride` bytes apart.
void SimplifyFlatten(uint8_t* pixels, int width, int height, std::size_t stride, int passes);

// Measures of flatness used to check the effect: the number of distinct colours, and the texture energy:
// the squared differences between horizontal and vertical neighbours, summed over the channels and
// divided by the pixel count, counting only differences below kEdgeStep (shading and texture; the steps
// at region edges, which the effect keeps or sharpens, are left out).
struct CFlatness {
    std::size_t distinctColours = 0;
    double textureEnergy = 0.0;
};
constexpr int kEdgeStep = 32;
CFlatness MeasureFlatness(const uint8_t* pixels, int width, int height, std::size_t stride);
