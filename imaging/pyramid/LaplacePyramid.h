#pragma once
// Laplacian pyramid of an 8-bit RGB picture (Burt and Adelson, binomial kernel 1 4 6 4 1) and the detail
// boost that amplifies its finest band-pass layer.
#include "imaging/buffers/IntImage.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct CLevelSize {
    int width = 0;
    int height = 0;
};

class CLaplacePyramid {
public:
    CLaplacePyramid() = default;
    virtual ~CLaplacePyramid() = default;

    // Level 0 = the packed RGB buffer; Gaussian levels 1 … levels − 1 by Reduce (stopping before a level
    // narrower or lower than 2 pixels); then every level but the last becomes itself minus the expansion
    // of the next. False for a missing buffer, a zero size or failed allocation.
    bool Decompose(const uint8_t* buffer, int width, int height, int levels);
    // Level i = level i + Expand(level i + 1), from the second-to-last level down to 0.
    void Rebuild();
    // Level 0 into a packed RGB buffer of the same size, clamped to 0 … 255.
    bool StoreLevel0(uint8_t* buffer, int width, int height) const;
    void Release() { m_levels.clear(); }

    int LevelCount() const { return int(m_levels.size()); }
    CIntImage* LevelData(int i) { return i >= 0 && i < LevelCount() ? &m_levels[size_t(i)] : nullptr; }
    const CIntImage* LevelData(int i) const { return i >= 0 && i < LevelCount() ? &m_levels[size_t(i)] : nullptr; }
    CLevelSize LevelSize(int i) const;

    // Level count Decompose builds for a picture of this size.
    static int CountLevels(int width, int height, int levels);

private:
    // Level i = level i + sign × Expand(level i + 1).
    void CombineWithExpansion(int i, int sign);
    std::vector<CIntImage> m_levels;
};

// Detail boost: amplifies the finest difference layer of a 10-level pyramid by strength × 0.0125 + 1
// (strength clamped to 0 … 100, below 1 counting as 0) and rebuilds the picture in the buffer. Nothing
// happens for strength 0, a missing buffer or a picture of 9 pixels or less in either direction.
// Streams the rows: the result equals the full pyramid's, since every coarser level rebuilds exactly to
// its Gaussian level, but needs only the first reduced level besides the picture.
// `cancel`, when given, is checked before each row is rebuilt; a cancelled call returns with the rows
// not yet rebuilt left as they were.
void DetailBoost(double strength, uint8_t* buffer, int width, int height,
                 const std::atomic<bool>* cancel = nullptr);
// The same through the full pyramid (the reference the streaming form is checked against).
void DetailBoostReference(double strength, uint8_t* buffer, int width, int height);
// Boost factor of a strength as DetailBoost uses it.
double DetailBoostFactor(double strength);
