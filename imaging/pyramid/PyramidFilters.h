#pragma once
// The two level operations of the Laplacian pyramid on three-channel integer rows, written as streaming
// separable filters: each output row combines a few input rows (vertical taps first, into one row of
// 32-bit sums) and then filters that row horizontally. Integer arithmetic throughout; the sums are exact,
// so the order of the taps does not matter.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace pyramid {

// Reduce: output (x, y) = Σ w(j) w(k) in(2y + j, 2x + k) / 256 over j, k in −2 … 2, w = 1 4 6 4 1, edges
// replicated, division truncating toward zero. `in` rows are inW × 3 samples of type T, `stride` apart.
// The output has ((inW + 1) >> 1) × ((inH + 1) >> 1) pixels.
template <class T>
void Reduce(const T* in, int inW, int inH, size_t stride, int16_t* out)
{
    const int outW = (inW + 1) >> 1, outH = (inH + 1) >> 1;
    const size_t n = size_t(inW) * 3;
    std::vector<int32_t> col(n);
    auto row = [&](int y) { return in + size_t(y < 0 ? 0 : (y >= inH ? inH - 1 : y)) * stride; };
    for (int y = 0; y < outH; ++y) {
        const T* r0 = row(2 * y - 2);
        const T* r1 = row(2 * y - 1);
        const T* r2 = row(2 * y);
        const T* r3 = row(2 * y + 1);
        const T* r4 = row(2 * y + 2);
        for (size_t i = 0; i < n; ++i)
            col[i] = int32_t(r0[i]) + 4 * int32_t(r1[i]) + 6 * int32_t(r2[i]) + 4 * int32_t(r3[i]) + int32_t(r4[i]);
        int16_t* o = out + size_t(y) * size_t(outW) * 3;
        const int32_t* s = col.data();
        auto at = [&](int x, int c) { return s[size_t(x < 0 ? 0 : (x >= inW ? inW - 1 : x)) * 3 + size_t(c)]; };
        int x = 0;
        // left border (taps may fall before column 0)
        for (; x < outW && 2 * x - 2 < 0; ++x)
            for (int c = 0; c < 3; ++c)
                o[x * 3 + c] = int16_t((at(2 * x - 2, c) + 4 * at(2 * x - 1, c) + 6 * at(2 * x, c) +
                                        4 * at(2 * x + 1, c) + at(2 * x + 2, c)) / 256);
        // interior
        for (; x < outW && 2 * x + 2 < inW; ++x) {
            const int32_t* p = s + size_t(2 * x - 2) * 3;
            for (int c = 0; c < 3; ++c)
                o[x * 3 + c] = int16_t((p[c] + 4 * p[3 + c] + 6 * p[6 + c] + 4 * p[9 + c] + p[12 + c]) / 256);
        }
        // right border
        for (; x < outW; ++x)
            for (int c = 0; c < 3; ++c)
                o[x * 3 + c] = int16_t((at(2 * x - 2, c) + 4 * at(2 * x - 1, c) + 6 * at(2 * x, c) +
                                        4 * at(2 * x + 1, c) + at(2 * x + 2, c)) / 256);
    }
}

// Expand: coarse level (cw × ch) to fine size W × H, normalised to the samples that exist. Along each
// axis, fine 2k takes coarse k − 1, k, k + 1 with 1, 6, 1 and fine 2k + 1 takes k, k + 1 with 4, 4;
// samples outside the coarse level are left out with their weights; the sum is divided (truncating toward
// zero) by the product of the used weight sums. Calls sink(y, row) for every fine row in order with
// W × 3 values.
template <class Sink>
void Expand(const int16_t* coarse, int cw, int ch, int W, int H, Sink&& sink)
{
    const size_t cn = size_t(cw) * 3;
    std::vector<int32_t> col(cn);
    std::vector<int32_t> out(size_t(W) * 3);
    for (int y = 0; y < H; ++y) {
        const int k = y >> 1;
        int32_t sy = 0;
        if ((y & 1) == 0) {
            const int16_t* rm = k - 1 >= 0 ? coarse + size_t(k - 1) * cn : nullptr;
            const int16_t* r0 = k < ch ? coarse + size_t(k) * cn : nullptr;
            const int16_t* rp = k + 1 < ch ? coarse + size_t(k + 1) * cn : nullptr;
            sy = (rm ? 1 : 0) + (r0 ? 6 : 0) + (rp ? 1 : 0);
            for (size_t i = 0; i < cn; ++i)
                col[i] = (rm ? int32_t(rm[i]) : 0) + (r0 ? 6 * int32_t(r0[i]) : 0) + (rp ? int32_t(rp[i]) : 0);
        } else {
            const int16_t* r0 = k < ch ? coarse + size_t(k) * cn : nullptr;
            const int16_t* rp = k + 1 < ch ? coarse + size_t(k + 1) * cn : nullptr;
            sy = (r0 ? 4 : 0) + (rp ? 4 : 0);
            for (size_t i = 0; i < cn; ++i)
                col[i] = (r0 ? 4 * int32_t(r0[i]) : 0) + (rp ? 4 * int32_t(rp[i]) : 0);
        }
        const int32_t* s = col.data();
        // one output column with the weights that exist (borders)
        auto border = [&](int x) {
            const int kx = x >> 1;
            int32_t sx;
            int32_t v[3];
            if ((x & 1) == 0) {
                const bool hm = kx - 1 >= 0, h0 = kx < cw, hp = kx + 1 < cw;
                sx = (hm ? 1 : 0) + (h0 ? 6 : 0) + (hp ? 1 : 0);
                for (int c = 0; c < 3; ++c)
                    v[c] = (hm ? s[size_t(kx - 1) * 3 + size_t(c)] : 0) + (h0 ? 6 * s[size_t(kx) * 3 + size_t(c)] : 0) +
                           (hp ? s[size_t(kx + 1) * 3 + size_t(c)] : 0);
            } else {
                const bool h0 = kx < cw, hp = kx + 1 < cw;
                sx = (h0 ? 4 : 0) + (hp ? 4 : 0);
                for (int c = 0; c < 3; ++c)
                    v[c] = (h0 ? 4 * s[size_t(kx) * 3 + size_t(c)] : 0) + (hp ? 4 * s[size_t(kx + 1) * 3 + size_t(c)] : 0);
            }
            const int32_t d = sx * sy;
            for (int c = 0; c < 3; ++c)
                out[size_t(x) * 3 + size_t(c)] = d ? v[c] / d : 0;
        };
        // interior columns 2 … 2 cw − 3 use all their weights (sum 8 horizontally)
        const int xEnd = std::min(W, 2 * cw - 2);
        int x = 0;
        for (; x < std::min(2, W); ++x)
            border(x);
        if (sy == 8) { // inside rows: the divisor is the constant 64
            for (; x + 1 < xEnd; x += 2) {
                const int32_t* p = s + size_t((x >> 1) - 1) * 3;
                int32_t* o = out.data() + size_t(x) * 3;
                for (int c = 0; c < 3; ++c) {
                    o[c] = (p[c] + 6 * p[3 + c] + p[6 + c]) / 64;
                    o[3 + c] = (4 * p[3 + c] + 4 * p[6 + c]) / 64;
                }
            }
        } else if (sy > 0) {
            const int32_t d = 8 * sy;
            for (; x + 1 < xEnd; x += 2) {
                const int32_t* p = s + size_t((x >> 1) - 1) * 3;
                int32_t* o = out.data() + size_t(x) * 3;
                for (int c = 0; c < 3; ++c) {
                    o[c] = (p[c] + 6 * p[3 + c] + p[6 + c]) / d;
                    o[3 + c] = (4 * p[3 + c] + 4 * p[6 + c]) / d;
                }
            }
        }
        for (; x < W; ++x)
            border(x);
        sink(y, static_cast<const int32_t*>(out.data()));
    }
}

} // namespace pyramid
