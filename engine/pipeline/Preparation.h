#pragma once
// Per-code preparation and finishing shared by the full run and the preview.
#include "engine/catalogue/Catalogue.h"
#include "engine/core/EngineHost.h"
#include "engine/pipeline/SizeRules.h"
#include "imaging/CISImageEx.h"

#include <QString>

#include <atomic>

namespace Preparation {

// The unsharp mask of a code's preparation on a 24-bit picture (any byte order); nothing for codes
// without one. `sourceWidth`/`sourceHeight`: the loaded picture, which decides BRU1's and BRU2's masks.
void Sharpen(const QString& code, CISImageEx& working, int sourceWidth, int sourceHeight);

// BRU2's local-contrast pass on the blue-green-red working picture (exchanged to red-green-blue for the
// filter and back). `edgeScale` is the view scale. When `progressThumbnail` is given, it receives the
// progress thumbnail made from the result (full run only; the caller hands it to the host);
// `sourceWidth/Height` give its aspect. Pure picture work: safe on a worker.
void LocalContrastPass(CISImageEx& working, double viewScale, CISImageEx* progressThumbnail, int sourceWidth,
                       int sourceHeight);

// BRU3's colour-and-contrast finish on a red-green-blue result.
void ColourAndContrastFinish(CISImageEx& result, const std::atomic<bool>* cancel = nullptr);

// A code's finishing on the red-green-blue result (full run and preview alike): detail boost, detail
// boost then back to `sourceSize`, or the colour-and-contrast finish. `cancel`, when given, is watched
// between the filters and between row blocks inside them; a cancelled finish leaves the result
// half-finished (the caller discards it). Pure picture work: safe on a worker.
void Finish(CFinish finish, CISImageEx& result, CSizeI sourceSize, const std::atomic<bool>* cancel = nullptr);

// Resizes with the two-pass bilinear resampler unless the size is already right.
unsigned ResizeTo(CISImageEx& picture, CSizeI size);

} // namespace Preparation
