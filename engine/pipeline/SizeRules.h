#pragma once
// The size arithmetic of the full-image pipeline: the result limit, the painting reduction of BRU1/BRU2,
// the simplify limit of BRU4, and the progress line. Integer sizes; every step truncates toward zero.
#include <QString>

struct CSizeI {
    int width = 0;
    int height = 0;
    bool operator==(const CSizeI&) const = default;
};

struct CCatalogueEntry;

namespace SizeRules {

// The limit on 4x the working picture: W = 4w, H = 4h, r = H / W; W > L gives W = L, H = trunc(L r);
// then H > L gives H = L, W = trunc(L / r). `size` is the working picture's new size (W / 4, H / 4) and
// `limited` whether anything changed.
struct CLimit {
    CSizeI size;
    bool limited = false;
};
CLimit ResultLimit(int width, int height, int limit);
// PIX's doubling followed by the result limit. Where the limit brings the doubled picture back to the
// source's size or below, doubling first adds nothing but memory (a 10000 x 10000 source doubles to
// 1.2 GB before it shrinks to 3000 x 3000): `shrinkFirst` says to reduce the source straight to `size`,
// the size the doubled picture would have been limited to. Otherwise `size` is the doubled size and the
// result limit follows as for every code.
struct CDoubling {
    CSizeI size;
    bool shrinkFirst = false;
};
CDoubling Doubling(int width, int height, int limit);

// The limit NR1 uses instead of LargestSize: min(24000, max(trunc(0.5 * 4h), trunc(0.5 * 4w))).
int HalvingLimit(int width, int height);

// Painting reduction with base B (BRU1 1200, BRU2 1500) of a w x h picture: the halves, or the base on
// the longer half when that half is below it; BRU1 never enlarges past (w, h), BRU2 never goes below a
// quarter.
CSizeI PaintingReduction(int width, int height, int base, bool isBru1);

// Simplify limit of BRU4: M = min(LargestSizeSim, 4 max(w, h)) / 4; -o is 4M; the picture is fitted into
// M on its longer side.
struct CSimplify {
    int m = 0;
    int expectedLongSide = 0; // the -o value
    CSizeI size;
    bool limited = false;
};
CSimplify SimplifyLimit(int width, int height, int largestSizeSim);

// Every size of one full run of `entry` on a width x height picture, step by step as the run resizes its
// working picture (each resize at least 1 x 1): after the code's pre-scale (doubling, painting reduction
// or simplify limit), after the result limit, the -o value, whether a limit applied, and the size of the
// saved result (4x the working picture, or the source's size for a code that returns to it). The full
// run prepares its picture to these sizes and the panel's output size shows `result`, so both agree.
struct CRunSizes {
    CSizeI preScaled;
    CSizeI working;
    int expectedLongSide = 0; // the -o value; only a simplify code passes one, and sets it
    bool limited = false;
    CSizeI result;
};
CRunSizes RunSizes(const CCatalogueEntry& entry, int width, int height, int largestSize, int largestSizeSim);

// The progress line: "Ai NR Processing (%d x %d)" (NR1) or "Ai Processing (%d x %d) > (%d x %d)", with
// "*" (NR1), " S. Limit: %d" (BRU4) or " Limit: %d" when limited, and "  [Batch %d/%d]" in a batch.
QString ProgressLine(const QString& code, CSizeI source, CSizeI working, bool limited, int largestSize,
                     int largestSizeSim, bool batch, int batchIndex, int batchCount);

} // namespace SizeRules
