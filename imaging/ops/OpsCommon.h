#pragma once
// Small helpers shared by the image operations.
#include "imaging/CISImageEx.h"

#include <cstdint>

namespace ops {

inline uint8_t Red(uint32_t colour) { return uint8_t(colour); }
inline uint8_t Green(uint32_t colour) { return uint8_t(colour >> 8); }
inline uint8_t Blue(uint32_t colour) { return uint8_t(colour >> 16); }

// Palette index closest to (r, g, b) among the first `count` entries (squared distance, first wins).
unsigned ClosestIndex(const CISPaletteEntry* palette, unsigned count, uint8_t r, uint8_t g, uint8_t b);

// True for 256 palette entries whose red and green bytes equal their index.
bool HasGreyPalette(const CISImageEx& image);

// 1-bit pixel access (leftmost pixel in the most significant bit).
inline bool GetBit(const uint8_t* row, unsigned x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
inline void SetBit(uint8_t* row, unsigned x, bool on)
{
    const uint8_t mask = uint8_t(0x80u >> (x & 7));
    row[x >> 3] = on ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
}

// Attributes a resized copy takes from its source: palette, ColorsUsed, FileType, ResolutionUnit and the
// resolution truncated to whole numbers.
void CopyResizeAttributes(CISImageEx& to, const CISImageEx& from);

} // namespace ops
