// Gaussian blur, sharpening and the pipelines' unsharp mask on the container.
#include "imaging/CISImageEx.h"
#include "imaging/ops/OpsCommon.h"
#include "imaging/ops/UnsharpMask.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// Separable Gaussian (σ, reach 3σ) with replicated edges, float sums rounded to the nearest byte;
// src and dst hold width × height × channels bytes and may be the same buffer. Streams the rows: each
// source row is blurred horizontally once into a ring of 2 × reach + 1 float rows, and every output row
// combines the ring vertically, so only those rows are held besides the picture.
bool GaussianBytes(const uint8_t* src, uint8_t* dst, unsigned width, unsigned height, int channels, double sigma)
{
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<float> k(size_t(2 * radius + 1));
    double total = 0;
    for (int i = -radius; i <= radius; ++i)
        total += k[size_t(i + radius)] = float(std::exp(-0.5 * double(i * i) / (sigma * sigma)));
    for (float& v : k)
        v = float(v / total);
    const size_t C = size_t(channels), rowElems = size_t(width) * C;
    const int ringRows = 2 * radius + 1;
    std::vector<float> ring(size_t(ringRows) * rowElems);
    std::vector<float> acc(rowElems);
    auto horizontal = [&](int sy) { // source row sy (clamped) into its ring slot
        const int y = std::min(int(height) - 1, std::max(0, sy));
        const uint8_t* row = src + size_t(y) * rowElems;
        float* out = ring.data() + size_t(((sy % ringRows) + ringRows) % ringRows) * rowElems;
        for (unsigned x = 0; x < width; ++x)
            for (size_t c = 0; c < C; ++c) {
                float s = 0.0f;
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = std::min(int(width) - 1, std::max(0, int(x) + i));
                    s += k[size_t(i + radius)] * float(row[size_t(sx) * C + c]);
                }
                out[size_t(x) * C + c] = s;
            }
    };
    for (int sy = -radius; sy < radius; ++sy)
        horizontal(sy);
    for (unsigned y = 0; y < height; ++y) {
        horizontal(int(y) + radius); // read before row y (or any row after it) is written
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int j = -radius; j <= radius; ++j) {
            const int slot = ((int(y) + j) % ringRows + ringRows) % ringRows;
            const float* r = ring.data() + size_t(slot) * rowElems;
            const float w = k[size_t(j + radius)];
            for (size_t e = 0; e < rowElems; ++e)
                acc[e] += w * r[e];
        }
        uint8_t* out = dst + size_t(y) * rowElems;
        for (size_t e = 0; e < rowElems; ++e) {
            const float s = acc[e] + 0.5f;
            out[e] = uint8_t(s <= 0.0f ? 0.0f : (s >= 255.0f ? 255.0f : s));
        }
    }
    return true;
}

// Depth rules shared by blur and sharpen: 24/32-bit and 8-bit grey; `colourPaletteCode` for other
// 8-bit pictures.
unsigned CheckFilterDepth(const CISImageEx& img, unsigned colourPaletteCode, int& channels)
{
    if (img.IsEmpty())
        return IS_ERR_EMPTY;
    switch (img.BitsPerPixel) {
    case 24: channels = 3; return IS_OK;
    case 32: channels = 4; return IS_OK;
    case 8:
        channels = 1;
        return ops::HasGreyPalette(img) ? IS_OK : colourPaletteCode;
    default: return IS_ERR_DEPTH;
    }
}

} // namespace

unsigned CISImageEx::GaussianBlur(double radius)
{
    int channels = 0;
    if (unsigned rc = CheckFilterDepth(*this, IS_ERR_EMPTY, channels))
        return rc;
    if (!(radius > 0.0) || !std::isfinite(radius))
        return IS_OK;
    try {
        GaussianBytes(Pixels(), Pixels(), Width, Height, channels, radius);
    } catch (const std::bad_alloc&) {
        return IS_ERR_ALLOC;
    }
    return IS_OK;
}

unsigned CISImageEx::Sharpen(unsigned amount)
{
    int channels = 0;
    if (unsigned rc = CheckFilterDepth(*this, IS_ERR_DEPTH, channels))
        return rc;
    if (amount == 0)
        return IS_OK;
    // radius 3 (the blur reaches three pixels: σ = 1.5), strength amount / 100:
    // out = o + strength × (o − blurred), rounded and clamped
    const double strength = double(amount) / 100.0;
    try {
        std::vector<uint8_t> blurred(BufferBytes());
        GaussianBytes(Pixels(), blurred.data(), Width, Height, channels, 1.5);
        uint8_t* p = Pixels();
        for (size_t i = 0; i < blurred.size(); ++i) {
            if (channels == 4 && i % 4 == 3)
                continue; // alpha stays
            const double v = std::floor(double(p[i]) + strength * (double(p[i]) - double(blurred[i])) + 0.5);
            p[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    } catch (const std::bad_alloc&) {
        return IS_ERR_ALLOC;
    }
    return IS_OK;
}

unsigned CISImageEx::UnsharpMask(double radius, double amount)
{
    if (IsEmpty())
        return IS_ERR_EMPTY;
    if (BitsPerPixel != 24)
        return IS_ERR_DEPTH;
    return ::UnsharpMask(Pixels(), int(Width), int(Height), radius, amount) ? IS_OK : IS_ERR_ALLOC;
}
