#pragma once
// GraphicsMagick start-up, resource limits and the colour reductions the container borrows from it.
#include "imaging/CISImageEx.h"

// Initialises GraphicsMagick once per process and sets its resource limits (pixels, memory, no disk
// cache), so hostile files cannot make it allocate without bound.
void EnsureMagick();
// Releases GraphicsMagick at process exit when it was started; nothing may read or write through it
// afterwards.
void ShutdownMagick();

// 24-bit picture -> 8-bit picture with a palette of at most 256 colours chosen for it (exact when the
// picture has no more colours than that).
unsigned QuantizeTo8Bit(const CISImageEx& rgb24, CISImageEx& destination);
// 24-bit picture -> 8-bit picture dithered (Floyd-Steinberg) to the given palette.
unsigned DitherToPalette(const CISImageEx& rgb24, const CISPaletteEntry* palette, unsigned count,
                         CISImageEx& destination);
