#pragma once
// The program's own two-pass resampler: horizontal pass into an intermediate buffer of destination width ×
// source height, then vertical pass into the destination. Packed 8-bit data with 1, 3 or 4 channels, each
// channel filtered independently. Weights are 64-bit, the running sum is a 32-bit float rounded at every
// step and the output truncated; that rounding is part of the result.
#include "imaging/resample/Filters.h"
#include "imaging/resample/ScaleKernels.h"

#include <cstdint>
#include <memory>
#include <new>

struct CDataBYTE {
    static constexpr int Channels = 1;
};
struct CDataRGB_UBYTE {
    static constexpr int Channels = 3;
};
struct CDataRGBA_UBYTE {
    static constexpr int Channels = 4;
};

using ProgressHook = bool (*)(uint8_t percent);

template <class Filter, class Data>
class C2PassScale {
public:
    explicit C2PassScale(ProgressHook hook = nullptr) : m_progress(hook) {}
    virtual ~C2PassScale() = default;

    // Resamples the packed source into the caller's destination (room for dw × dh pixels). Returns the
    // destination, or null for a zero size, a failed allocation or a cancelled scale.
    uint8_t* Scale(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh)
    {
        return Run(src, sw, sh, dst, dw, dh, false);
    }
    // The plain form every fast path is checked against.
    uint8_t* ScaleReference(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh)
    {
        return Run(src, sw, sh, dst, dw, dh, true);
    }

    static CContribTable ComputeContributions(uint32_t destLength, uint32_t srcLength, double scale)
    {
        return ::ComputeContributions(Filter(), destLength, srcLength, scale);
    }
    bool Cancelled() const { return m_cancelled; }

private:
    uint8_t* Run(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh, bool reference)
    {
        m_cancelled = false;
        if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1)
            return nullptr;
        constexpr int C = Data::Channels;
        try {
            const size_t interBytes = size_t(dw) * size_t(sh) * C;
            std::unique_ptr<uint8_t[]> inter(new uint8_t[interBytes]);
            {
                const CContribTable h = ComputeContributions(dw, sw, double(dw) / double(sw));
                if (reference)
                    resample::HorizontalReference(src, int(sw), int(sh), C, h, inter.get());
                else
                    resample::Horizontal(src, int(sw), int(sh), C, h, inter.get());
            }
            if (m_progress && !m_progress(50)) {
                m_cancelled = true;
                return nullptr;
            }
            const CContribTable v = ComputeContributions(dh, sh, double(dh) / double(sh));
            if (reference)
                resample::VerticalReference(inter.get(), size_t(dw) * C, v, dst);
            else
                resample::Vertical(inter.get(), size_t(dw) * C, v, dst);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return dst;
    }

    ProgressHook m_progress = nullptr;
    bool m_cancelled = false;
};
