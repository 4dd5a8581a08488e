#pragma once
// Transparency beside the engine's 24-bit road. A picture with alpha is read as its colour (24-bit, the
// road every process takes) plus an alpha plane; the plane follows the colour's geometry without the
// network: the whole-picture scalings of a full run (pre-scale, the network's enlargement, limits, the
// halving of NR1) amount to one resize to the result's size, and the preview cuts the region first.
// PIX resizes the plane nearest-neighbour so pixel-art edges stay hard. A result with a plane is saved
// as PNG with its alpha and laid on white in every other format. Pictures without alpha never get a
// plane and take the 24-bit road unchanged.
#include "imaging/CISImageEx.h"

#include <QString>

namespace AlphaRoad {

// Reads a picture file for the document: its colour, 24-bit, into `picture`; with `keepAlpha` and a file
// that can hold transparency (PNG, 32-bit TIFF and TGA) its alpha plane into `alpha` (left empty when
// every pixel is opaque, when `keepAlpha` is off and for camera RAW). The container's result code.
unsigned Read(const QString& path, int autoRotate, bool keepAlpha, CISImageEx& picture, CISImageEx& alpha);

// Whether a file of this type code can hold transparency (PNG, 32-bit TIFF and TGA): the ones read with
// their alpha.
bool MayHoldAlpha(int fileType);

// Whether the process enlarges pixel art (its plane is resized nearest-neighbour).
bool HardEdges(const QString& processCode);

// The plane of a result: the source's plane resized to the result's size. Empty without a source plane.
// False when memory runs out.
bool ResultPlane(const CISImageEx& result, const CISImageEx& sourceAlpha, const QString& processCode,
                 CISImageEx& plane);

// Saves a result by the path's extension. Without a plane the colour is saved as it is; with one, a PNG
// keeps the alpha and every other format gets the colour laid on white. The result's writer settings
// (quality, resolution) and metadata apply. The container's result code.
unsigned Save(const CISImageEx& colour, const CISImageEx& plane, const QString& path);

// For the preview: `picture` (the region `rect` of the source, scaled to its present size) laid over a
// checkerboard by the source plane's matching part. Nothing happens without a plane.
void ShowOnCheckerboard(CISImageEx& picture, const CISImageEx& sourceAlpha, CISRect rect, const QString& processCode);

} // namespace AlphaRoad
