#pragma once
// The alpha channel of a picture kept apart from its colour: an 8-bit plane (grey palette, 0 fully
// transparent, 255 opaque) beside a 24-bit red-green-blue picture. The colour takes the engine's usual
// 24-bit road; the plane follows the same geometry and joins the colour again when the result is saved.
#include "imaging/CISImageEx.h"

namespace AlphaPlane {

// Splits a 32-bit picture into its colour (24-bit) and its alpha plane. The plane stays empty when every
// pixel is opaque. 28 for another depth.
unsigned Split(const CISImageEx& rgba, CISImageEx& rgb, CISImageEx& alpha);

// The plane resampled to width × height: nearest-neighbour (hard pixel-art edges) or the resampler's
// Catmull–Rom (resize mode 17), as the colour is enlarged conventionally.
unsigned Resize(const CISImageEx& alpha, unsigned width, unsigned height, bool nearest, CISImageEx& out);

// Cuts the plane like CISImageEx::Crop (corners inclusive, clamped to the plane).
unsigned Crop(const CISImageEx& alpha, CISRect rect, CISImageEx& out);

// A 32-bit picture from colour and a plane of the same size (the colour's attributes travel along).
unsigned Join(const CISImageEx& rgb, const CISImageEx& alpha, CISImageEx& rgba);

// The colour laid over white by its alpha: out = (c × a + 255 × (255 − a)) / 255, rounded. 24-bit.
unsigned CompositeOnWhite(const CISImageEx& rgb, const CISImageEx& alpha, CISImageEx& out);

// For looking at: the colour laid the same way over a checkerboard of `cell`-pixel squares (white first,
// then light grey 204), so transparent parts show as such. 24-bit.
unsigned CompositeOnCheckerboard(const CISImageEx& rgb, const CISImageEx& alpha, CISImageEx& out, unsigned cell = 8);

} // namespace AlphaPlane
