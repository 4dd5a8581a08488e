#pragma once
// Contribution table of a one-direction resampling pass: for each destination position the first source
// index, the number of source samples used and their 64-bit weights (a fixed window per record, the
// unused tail kept at 0).
#include "imaging/resample/Filters.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct CContribTable {
    int windowSize = 0;
    std::vector<int32_t> left;   // first source index per destination position
    std::vector<int32_t> count;  // Right − Left + 1
    std::vector<double> weights; // windowSize entries per destination position

    const double* Weights(size_t u) const { return weights.data() + u * size_t(windowSize); }
    int MaxCount() const
    {
        int m = 0;
        for (int32_t c : count)
            m = c > m ? c : m;
        return m;
    }
};

// Grid aligned at the first pixel (destination u maps to source u / scale); the filter widens by
// 1 / scale when reducing so that every source pixel contributes; weights normalised to sum 1.
inline CContribTable ComputeContributions(const CGenericFilter& filter, uint32_t destLength, uint32_t srcLength,
                                          double scale)
{
    CContribTable t;
    const double inverse = 1.0 / scale;
    double support, fscale;
    if (scale < 1.0) {
        support = filter.GetWidth() * inverse;
        fscale = scale;
    } else {
        support = filter.GetWidth();
        fscale = 1.0;
    }
    t.windowSize = 2 * int(std::ceil(support)) + 1;
    t.left.resize(destLength);
    t.count.resize(destLength);
    t.weights.assign(size_t(destLength) * size_t(t.windowSize), 0.0);
    const int S = int(srcLength);
    for (uint32_t u = 0; u < destLength; ++u) {
        const double center = double(u) * inverse;
        int left = std::max(0, int(std::floor(center - support)));
        int right = std::min(int(std::ceil(center + support)), S - 1);
        if (right - left + 1 > t.windowSize) {
            if (left < S)
                ++left;
            else
                --right;
        }
        double* w = t.weights.data() + size_t(u) * size_t(t.windowSize);
        double total = 0.0;
        for (int s = left; s <= right; ++s) {
            w[s - left] = fscale * filter.Filter(fscale * (center - double(s)));
            total += w[s - left];
        }
        if (total > 0.0) {
            const double r = 1.0 / total;
            for (int s = left; s <= right; ++s)
                w[s - left] *= r;
        }
        t.left[u] = left;
        t.count[u] = right >= left ? right - left + 1 : 0;
    }
    return t;
}
