/*
 * Runs first-order recursive filters forward and backward along every row and then every column of
 * a one-channel float bitmap. Lines are independent, so the vector forms carry 32 lines at once in
 * the lanes of vLanes: columns are read in place with stride w, rows are transposed into a scratch
 * block of 32 rows first and back afterwards. Lines left over after the last full group of 32, and
 * all lines when reference is set, run through the same kernel instantiated for a single float.
 * target_clones builds an AVX2 and a default version of each driver, picked at run time.
 */
#include "imaging/contrast/LineFilters.h"

#include <cstring>
#include <vector>

namespace contrast {
namespace {

// 32 lines side by side: four 8-float registers with AVX2, so four independent recursions hide the
// latency of each step.
typedef float vLanes __attribute__((vector_size(128)));
// Block height of the row drivers and block width of the column drivers; it must match the 32
// floats in a vLanes.
constexpr int kLanes = 32;

// Every helper that takes or returns a vector is always inlined: the kernels are compiled for several
// instruction sets, and a vector passed across a call between them would change its calling convention.
template <class V>
inline __attribute__((always_inline)) V Load(const float* p)
{
    V v;
    // memcpy reads the lanes without requiring the pointer to be aligned to the vector size.
    std::memcpy(&v, p, sizeof(V));
    return v;
}
template <class V>
inline __attribute__((always_inline)) void Store(float* p, V v)
{
    std::memcpy(p, &v, sizeof(V));
}
template <class V>
inline __attribute__((always_inline)) V Splat(float s)
{
    return V{} + s;
}
template <class V>
inline __attribute__((always_inline)) V Raise(V a, V p)
{
    // The conditional works lane-wise on vectors and plainly on float, so scalar and vector
    // kernels share one body.
    return a > p ? a : p;
}
template <class V>
inline __attribute__((always_inline)) V Lower(V a, V p)
{
    return a < p ? a : p;
}
template <class V>
inline __attribute__((always_inline)) V Abs(V d)
{
    return d < Splat<V>(0.0f) ? -d : d;
}

// ---- per-line kernels: positions 0 … n − 1 at base + p × ps, V lanes side by side ----

template <class V, bool Bright>
inline __attribute__((always_inline)) void WeightedLine(float* P, const float* W, size_t n, size_t ps, float k)
{
    if (n < 2)
        return;
    const V kv = Splat<V>(k), one = Splat<V>(1.0f);
    // Two runners start from the first and last samples and step toward each other in turn, each
    // writing back into P, so past the middle each reads samples the other has already changed.
    V f = Load<V>(P), g = Load<V>(P + (n - 1) * ps);
    auto update = [&](size_t p, V& u) {
        const V w = Load<V>(W + p * ps);
        const V x = Load<V>(P + p * ps);
        const V kw = kv * w;
        // w sets how far the carried value reaches: w = 1 gives (k u + x) / (k + 1), w = 0.001
        // leaves almost x. Example: k = 0.25, w = 1, u = 0.8, x = 0.2 gives a = 0.32; the bright
        // form keeps 0.32, the dark form min(0.32, 0.2) = 0.2.
        const V a = (kw * u + x) / (kw + one);
        const V r = Bright ? Raise(a, x) : Lower(a, x);
        Store(P + p * ps, r);
        u = r;
    };
    for (size_t i = 1; i < n; ++i) {
        update(i, f);
        update(n - 1 - i, g);
    }
}

template <class V, bool Bright>
inline __attribute__((always_inline)) void PlainLine(float* P, size_t n, size_t ps, float k, float c)
{
    if (n < 2)
        return;
    const V kv = Splat<V>(k), cv = Splat<V>(c);
    V u = Load<V>(P);
    auto update = [&](size_t p) {
        const V x = Load<V>(P + p * ps);
        // The weighted recursion with w = 1; c = 1 / (k + 1) turns the division into a multiply.
        const V a = (u * kv + x) * cv;
        const V r = Bright ? Raise(a, x) : Lower(a, x);
        Store(P + p * ps, r);
        u = r;
    };
    for (size_t p = 1; p < n; ++p)
        update(p);
    // The backward pass starts at n − 2 with u holding the forward result at n − 1.
    for (size_t p = n - 1; p-- > 0;)
        update(p);
}

template <class V>
inline __attribute__((always_inline)) void SmoothLine(float* P, size_t n, size_t ps, float k, float c)
{
    if (n < 2)
        return;
    const V kv = Splat<V>(k), cv = Splat<V>(c);
    V u = Load<V>(P);
    for (size_t p = 1; p < n; ++p) {
        // No raise or lower here, so values can move either way.
        u = (u * kv + Load<V>(P + p * ps)) * cv;
        Store(P + p * ps, u);
    }
    for (size_t p = n - 1; p-- > 0;) {
        u = (u * kv + Load<V>(P + p * ps)) * cv;
        Store(P + p * ps, u);
    }
}

// Edge measure of one line: |forward − backward| of c = (c × x + v) × b. With Final, combines it with
// the measure already in out: out = clamp(1 − strength × (out + this), 0.001, 1).
template <class V, bool Final>
inline __attribute__((always_inline)) void EdgeLine(const float* L, float* out, float* keep, size_t n, size_t ps,
                                                    size_t ks, float strength)
{
    // Each step is (0.1 c + sample) / 1.1, barely smoothing, so the forward and backward results
    // differ mostly where neighbouring samples jump.
    const V xv = Splat<V>(0.1f), bv = Splat<V>(1.0f / (1.0f + 0.1f));
    V c = Load<V>(L + (n - 1) * ps);
    for (size_t p = n; p-- > 0;) {
        c = (c * xv + Load<V>(L + p * ps)) * bv;
        // The backward run is kept whole because the forward run compares against it position by
        // position; ks is the stride of this scratch layout, 1 or 32.
        Store(keep + p * ks, c);
    }
    c = Load<V>(L);
    for (size_t p = 0; p < n; ++p) {
        c = (c * xv + Load<V>(L + p * ps)) * bv;
        const V m = Abs(c - Load<V>(keep + p * ks));
        if (Final) {
            V w = Splat<V>(1.0f) - Splat<V>(strength) * (Load<V>(out + p * ps) + m);
            // Example: strength 2, horizontal 0.1, vertical 0.2 give 1 − 0.6 = 0.4; the floor
            // keeps every weight above 0.
            w = w < Splat<V>(0.001f) ? Splat<V>(0.001f) : w;
            w = w > Splat<V>(1.0f) ? Splat<V>(1.0f) : w;
            Store(out + p * ps, w);
        } else {
            Store(out + p * ps, m);
        }
    }
}

// ---- drivers: rows through transposed blocks of 8, columns 8 at a time ----

void TransposeIn(const float* src, size_t w, float* B)
{
    for (int r = 0; r < kLanes; ++r) {
        const float* s = src + size_t(r) * w;
        for (size_t p = 0; p < w; ++p)
            B[p * kLanes + size_t(r)] = s[p];
    }
}
void TransposeOut(const float* B, size_t w, float* dst)
{
    for (int r = 0; r < kLanes; ++r) {
        float* d = dst + size_t(r) * w;
        for (size_t p = 0; p < w; ++p)
            d[p] = B[p * kLanes + size_t(r)];
    }
}

// Runs line(ptrs..., n, ps) over all rows (positions along x) and returns.
template <class Block, class Single>
void ForRows(float* P, size_t w, size_t h, bool reference, Block&& block, Single&& single)
{
    size_t y = 0;
    if (!reference) {
        // One scratch block is reused for each full group of 32 rows.
        std::vector<float> B(w * kLanes);
        for (; y + kLanes <= h; y += kLanes) {
            TransposeIn(P + y * w, w, B.data());
            block(B.data(), y);
            TransposeOut(B.data(), w, P + y * w);
        }
    }
    for (; y < h; ++y)
        single(P + y * w, y);
}

template <class Block, class Single>
void ForColumns(size_t w, bool reference, Block&& block, Single&& single)
{
    size_t x = 0;
    if (!reference)
        for (; x + kLanes <= w; x += kLanes)
            block(x);
    for (; x < w; ++x)
        single(x);
}

template <bool Bright>
__attribute__((target_clones("avx2", "default"))) void EnvelopeWeightedT(float* P, const float* W, size_t w,
                                                                        size_t h, float k, bool reference)
{
    // Transposed weight rows for the block in hand.
    std::vector<float> WB(reference ? 0 : w * kLanes);
    // Each round filters all rows, then all columns, in place, and feeds the next round.
    for (int round = 0; round < 8; ++round) {
        ForRows(
            P, w, h, reference,
            [&](float* B, size_t y) {
                TransposeIn(W + y * w, w, WB.data());
                WeightedLine<vLanes, Bright>(B, WB.data(), w, kLanes, k);
            },
            [&](float* row, size_t y) { WeightedLine<float, Bright>(row, W + y * w, w, 1, k); });
        ForColumns(
            w, reference, [&](size_t x) { WeightedLine<vLanes, Bright>(P + x, W + x, h, w, k); },
            [&](size_t x) { WeightedLine<float, Bright>(P + x, W + x, h, w, k); });
    }
}

template <bool Bright>
__attribute__((target_clones("avx2", "default"))) void EnvelopePlainT(float* P, size_t w, size_t h, float k,
                                                                     float c, bool reference)
{
    for (int round = 0; round < 2; ++round) {
        ForRows(
            P, w, h, reference, [&](float* B, size_t) { PlainLine<vLanes, Bright>(B, w, kLanes, k, c); },
            [&](float* row, size_t) { PlainLine<float, Bright>(row, w, 1, k, c); });
        ForColumns(
            w, reference, [&](size_t x) { PlainLine<vLanes, Bright>(P + x, h, w, k, c); },
            [&](size_t x) { PlainLine<float, Bright>(P + x, h, w, k, c); });
    }
}

__attribute__((target_clones("avx2", "default"))) void SmoothT(float* P, size_t w, size_t h, float k, float c,
                                                              bool reference)
{
    ForRows(
        P, w, h, reference, [&](float* B, size_t) { SmoothLine<vLanes>(B, w, kLanes, k, c); },
        [&](float* row, size_t) { SmoothLine<float>(row, w, 1, k, c); });
    ForColumns(
        w, reference, [&](size_t x) { SmoothLine<vLanes>(P + x, h, w, k, c); },
        [&](size_t x) { SmoothLine<float>(P + x, h, w, k, c); });
}

__attribute__((target_clones("avx2", "default"))) void EdgeT(const float* L, float* out, size_t w, size_t h,
                                                            float strength, bool reference)
{
    // rows: the horizontal measure into out
    {
        std::vector<float> keep(w * kLanes), LB(w * kLanes), OB(w * kLanes);
        size_t y = 0;
        if (!reference)
            for (; y + kLanes <= h; y += kLanes) {
                TransposeIn(L + y * w, w, LB.data());
                EdgeLine<vLanes, false>(LB.data(), OB.data(), keep.data(), w, kLanes, kLanes, strength);
                // This pass writes every sample of out, so W needs no clearing before the column
                // pass reads and replaces it.
                TransposeOut(OB.data(), w, out + y * w);
            }
        for (; y < h; ++y)
            EdgeLine<float, false>(L + y * w, out + y * w, keep.data(), w, 1, 1, strength);
    }
    // columns: the vertical measure, combined into the weights
    std::vector<float> keep(h * kLanes);
    ForColumns(
        w, reference,
        [&](size_t x) { EdgeLine<vLanes, true>(L + x, out + x, keep.data(), h, w, kLanes, strength); },
        [&](size_t x) { EdgeLine<float, true>(L + x, out + x, keep.data(), h, w, 1, strength); });
}

} // namespace

void EnvelopeWeighted(CPlanarBitmap& P, const CPlanarBitmap& W, float r, EEnvelope kind, bool reference)
{
    // Mismatched sizes or channel counts return with P unchanged.
    if (P.Empty() || P.Channels() != 1 || W.Width() != P.Width() || W.Height() != P.Height() || W.Channels() != 1)
        return;
    const float k = r * 0.05f;
    if (kind == EEnvelope::Bright)
        EnvelopeWeightedT<true>(P.Data(), W.Data(), size_t(P.Width()), size_t(P.Height()), k, reference);
    else
        EnvelopeWeightedT<false>(P.Data(), W.Data(), size_t(P.Width()), size_t(P.Height()), k, reference);
}

void EnvelopePlain(CPlanarBitmap& P, float r, EEnvelope kind, bool reference)
{
    if (P.Empty() || P.Channels() != 1)
        return;
    const float k = r * 0.25f;
    const float c = 1.0f / (k + 1.0f);
    if (kind == EEnvelope::Bright)
        EnvelopePlainT<true>(P.Data(), size_t(P.Width()), size_t(P.Height()), k, c, reference);
    else
        EnvelopePlainT<false>(P.Data(), size_t(P.Width()), size_t(P.Height()), k, c, reference);
}

void Smooth(CPlanarBitmap& P, float x, bool reference)
{
    // With x = 0, k = 0 and c = 1 would give u = sample at every step, so returning early changes
    // nothing.
    if (x == 0.0f || P.Empty() || P.Channels() != 1)
        return;
    const float k = x * 0.25f;
    const float c = 1.0f / (k + 1.0f);
    SmoothT(P.Data(), size_t(P.Width()), size_t(P.Height()), k, c, reference);
}

void EdgeWeights(const CPlanarBitmap& luminance, float strength, CPlanarBitmap& W, bool reference)
{
    // W is reallocated to the luminance size with one channel; if that fails nothing is computed.
    if (luminance.Empty() || luminance.Channels() != 1 ||
        !W.Allocate(luminance.Width(), luminance.Height(), 1))
        return;
    EdgeT(luminance.Data(), W.Data(), size_t(luminance.Width()), size_t(luminance.Height()), strength, reference);
}

} // namespace contrast
