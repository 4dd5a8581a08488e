/*
 * Counts weighted float samples into equal bins over a value range, limits bin heights for
 * contrast-limited equalisation, and turns a histogram into a cumulative mapping that Lookup
 * interpolates. The usual order is Init and Add on one object, optionally ClipAndRedistribute,
 * then MakeMapping on a second object with the first as source, optionally BlendWithIdentity, then
 * Lookup per value. After MakeMapping the object holds BinCount(source) + 1 entries and its range
 * is low … high.
 */
#include "imaging/contrast/Histogram.h"

#include <algorithm>
#include <cstdint>

void CHistogram::Init(int binCount, float rangeMin, float rangeMax)
{
    m_binCount = std::max(binCount, 1);
    m_rangeMin = rangeMin;
    m_rangeMax = rangeMax;
    m_bins.assign(size_t(m_binCount), 0.0f);
    // HighestUsed and LowestUsed start crossed (0 and BinCount), so the first Add sets both to its
    // bin.
    m_highestUsed = 0;
    m_lowestUsed = m_binCount;
}

void CHistogram::Fill(float value)
{
    std::fill(m_bins.begin(), m_bins.end(), value);
}

void CHistogram::Add(float value, float weight)
{
    if (m_binCount <= 0 || value < m_rangeMin || value > m_rangeMax)
        return;
    const float range = m_rangeMax - m_rangeMin;
    const float t = range == 0.0f ? 0.0f : (value - m_rangeMin) / range;
    // Example: 4 bins over 0 … 1; 0.5 gives trunc(3 × 0.5) = 1, 0.99 gives 2, and only 1.0 reaches
    // bin 3.
    const int bin = std::min(m_binCount - 1, int(float(m_binCount - 1) * t));
    m_bins[size_t(bin)] += weight;
    m_highestUsed = std::max(m_highestUsed, bin);
    m_lowestUsed = std::min(m_lowestUsed, bin);
}

float CHistogram::Sum() const
{
    float s = 0.0f;
    for (float b : m_bins)
        s += b;
    return s;
}

uint32_t CHistogram::ClipLimit(double factor) const
{
    const double v = double(Sum()) * factor * (1.0 / double(m_binCount));
    // Example: Sum 1000, factor 2, 10 bins gives 200; the result saturates at the uint32 maximum
    // and is never below 1.
    const uint32_t limit = v > 0.0 ? (v >= 4294967295.0 ? 4294967295u : uint32_t(v)) : 0u;
    return std::max<uint32_t>(limit, 1);
}

void CHistogram::ClipAndRedistribute(double factor)
{
    const int n = m_binCount;
    if (n <= 0)
        return;
    const uint32_t limit = ClipLimit(factor);
    const float flimit = float(limit);
    int64_t excess = 0;
    for (float b : m_bins)
        if (b > flimit)
            excess += int64_t(b) - int64_t(limit);
    // Every bin is offered the same whole share of the excess, and a bin that share would push
    // past the limit is filled only to the limit. Example: limit 10, bins 26, 2, 2, 2: excess 16,
    // increment 4, bins become 10, 6, 6, 6 with 4 left, which the loop below hands out to end at
    // 10, 8, 7, 7.
    const int64_t increment = excess / n;
    const float upper = float(int64_t(limit) - increment);
    for (float& b : m_bins) {
        if (b > flimit) {
            b = flimit;
        } else if (b > upper) {
            excess -= int64_t(b) - int64_t(upper);
            b = flimit;
        } else {
            excess -= increment;
            b += float(increment);
        }
    }
    // Spread what is left one count at a time, each pass starting one bin further on; a round that
    // finds no bin below the limit ends it (nothing can take more).
    while (excess > 0) {
        bool placed = false;
        for (int i = 0; i < n && excess > 0; ++i) {
            // The spacing spreads a small remainder along the bins: 256 bins with 10 left give a
            // step of 25.
            const int64_t step = std::max<int64_t>(1, n / excess);
            for (int64_t p = i; p < n && excess > 0; p += step) {
                if (m_bins[size_t(p)] < flimit) {
                    m_bins[size_t(p)] += 1.0f;
                    --excess;
                    placed = true;
                }
            }
        }
        if (!placed)
            break;
    }
}

void CHistogram::MakeMapping(const CHistogram& source, float low, float high)
{
    const int n = source.m_binCount;
    std::vector<float> cum(size_t(n) + 1);
    float total = 0.0f;
    for (int k = 0; k < n; ++k) {
        // Entry k holds the count of all bins before k, so entry 0 is 0 and entry n is the total.
        cum[size_t(k)] = total;
        total += source.m_bins[size_t(k)];
    }
    cum[size_t(n)] = total;
    m_bins.swap(cum);
    m_binCount = n + 1;
    m_rangeMin = source.m_rangeMin;
    m_rangeMax = source.m_rangeMax;
    m_highestUsed = source.m_highestUsed;
    m_lowestUsed = source.m_lowestUsed;
    if (m_binCount > 1 && total > 0.0f) {
        const float scale = (high - low) / total;
        for (float& e : m_bins)
            e = scale * (e - m_rangeMin);
    } else {
        std::fill(m_bins.begin(), m_bins.end(), low);
    }
    // From here on Lookup normalises its input by low … high.
    m_rangeMin = low;
    m_rangeMax = high;
}

void CHistogram::BlendWithIdentity(float amount)
{
    // Example: range 0 … 1 and 5 entries give a step of 0.2, so identity is 0, 0.2, 0.4, 0.6, 0.8.
    const float step = (m_rangeMax - m_rangeMin) / float(m_binCount);
    for (int i = 0; i < m_binCount; ++i)
        m_bins[size_t(i)] = (step * float(i) + m_rangeMin) * (1.0f - amount) + amount * m_bins[size_t(i)];
}

float CHistogram::Lookup(float value) const
{
    const int n = m_binCount;
    if (n == 1)
        return m_bins[0];
    if (n <= 0)
        return 0.0f;
    const float range = m_rangeMax - m_rangeMin;
    float t = range == 0.0f ? 0.0f : (value - m_rangeMin) / range;
    t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t); // a value that is not a number counts as 0
    // Example: 257 entries and t = 0.5 give d = 127.5, halfway between entries 127 and 128.
    const float d = float(n - 2) * t;
    const int td = int(d);
    const int k = std::min(n - 2, td);
    return m_bins[size_t(k)] + (m_bins[size_t(k) + 1] - m_bins[size_t(k)]) * (d - float(td));
}
