#pragma once
// Float histogram over a value range; also used as a mapping (cumulative, normalised) for the
// contrast-limited equalisation.
#include <cstdint>
#include <vector>

class CHistogram {
public:
    CHistogram() = default;
    virtual ~CHistogram() = default;

    // BinCount = max(binCount, 1); bins left uninitialised in meaning (set to 0 here), HighestUsed = 0,
    // LowestUsed = BinCount.
    void Init(int binCount, float rangeMin, float rangeMax);
    void Fill(float value);
    // Ignored outside the range; bin = min(BinCount − 1, trunc((BinCount − 1) × t)).
    void Add(float value, float weight);
    float Sum() const;
    // Contrast limiting: clip every bin at trunc(Sum × factor / n) and spread the excess over the bins.
    void ClipAndRedistribute(double factor);
    // This becomes the cumulative histogram of source (BinCount(source) + 1 entries) scaled to low … high.
    void MakeMapping(const CHistogram& source, float low, float high);
    // entry i = identity(i) × (1 − amount) + amount × entry i.
    void BlendWithIdentity(float amount);
    // Linear interpolation in the mapping.
    float Lookup(float value) const;

    int BinCount() const { return m_binCount; }
    float RangeMin() const { return m_rangeMin; }
    float RangeMax() const { return m_rangeMax; }
    int HighestUsed() const { return m_highestUsed; }
    int LowestUsed() const { return m_lowestUsed; }
    float* Bins() { return m_bins.data(); }
    const float* Bins() const { return m_bins.data(); }
    // The clip limit ClipAndRedistribute uses for this histogram and factor.
    uint32_t ClipLimit(double factor) const;

private:
    std::vector<float> m_bins;
    float m_rangeMin = 0.0f;
    float m_rangeMax = 0.0f;
    int m_binCount = 0;
    int m_highestUsed = 0;
    int m_lowestUsed = 0;
};
