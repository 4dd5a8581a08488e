#pragma once
// The recursive line filters of the local tone mapping, on one-channel float bitmaps. Each runs along
// rows and along columns; every line is independent, so the fast forms run 8 lines in parallel vector
// lanes (columns directly, rows through a transposed block of 8 rows) with the same operations in the
// same order per line as the plain forms, and give identical results.
#include "imaging/buffers/PlanarBitmap.h"

namespace contrast {

enum class EEnvelope { Dark, Bright };

// Edge-aware envelope: 8 rounds of rows then columns, forward and backward runners stepping in
// alternation; a = (k × w × u + P) / (k × w + 1) with k = r × 0.05; raise (bright) or lower (dark) only.
void EnvelopeWeighted(CPlanarBitmap& P, const CPlanarBitmap& W, float r, EEnvelope kind, bool reference = false);
// Without edge weights: 2 rounds; k = r × 0.25, c = 1 / (k + 1); a = (u × k + P) × c; full forward pass
// then backward pass per row, then per column.
void EnvelopePlain(CPlanarBitmap& P, float r, EEnvelope kind, bool reference = false);
// Recursive smoother: k = x × 0.25, c = 1 / (k + 1), forward then backward per row, then per column.
void Smooth(CPlanarBitmap& P, float x, bool reference = false);
// Edge weights from the luminance: W = clamp(1 − strength × (H + V), 0.001, 1), H and V the absolute
// differences of a forward and a backward first-order recursion (x = 0.1) along rows and columns.
void EdgeWeights(const CPlanarBitmap& luminance, float strength, CPlanarBitmap& W, bool reference = false);

} // namespace contrast
