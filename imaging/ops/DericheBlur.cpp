#include "imaging/ops/UnsharpMask.h"

// Vector helpers are always inlined into their callers, so no vector crosses a call between code built for
// different instruction sets; the calling-convention note GCC gives for them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Coefficients of the causal (n0 … n3) and anti-causal (m1 … m4) parts and the shared denominator
// (d1 … d4), already divided by √(2π) σ, for the impulse response
// (a0 cos(ω0 x/σ) + a1 sin(ω0 x/σ)) e^(−b0 x/σ) + (c0 cos(ω1 x/σ) + c1 sin(ω1 x/σ)) e^(−b1 x/σ).
struct DericheCoefficients {
    double n0, n1, n2, n3;
    double m1, m2, m3, m4;
    double d1, d2, d3, d4;
    double causalGain, anticausalGain; // steady-state response to a constant 1 (edge continuation)

    explicit DericheCoefficients(double sigma)
    {
        const double a0 = 1.6803, a1 = 3.735, b0 = 1.783, b1 = 1.723;
        const double w0 = 0.6318, w1 = 1.997, c0 = -0.6803, c1 = -0.2598;
        const double cw0 = std::cos(w0 / sigma), sw0 = std::sin(w0 / sigma);
        const double cw1 = std::cos(w1 / sigma), sw1 = std::sin(w1 / sigma);
        const double eb0 = std::exp(-b0 / sigma), eb1 = std::exp(-b1 / sigma);
        n0 = a0 + c0;
        n1 = eb1 * (c1 * sw1 - (c0 + 2 * a0) * cw1) + eb0 * (a1 * sw0 - (2 * c0 + a0) * cw0);
        n2 = 2 * eb0 * eb1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * eb0 * eb0 +
             a0 * eb1 * eb1;
        n3 = eb1 * eb0 * eb0 * (c1 * sw1 - c0 * cw1) + eb0 * eb1 * eb1 * (a1 * sw0 - a0 * cw0);
        d1 = -2 * eb1 * cw1 - 2 * eb0 * cw0;
        d2 = 4 * cw1 * cw0 * eb0 * eb1 + eb1 * eb1 + eb0 * eb0;
        d3 = -2 * cw0 * eb0 * eb1 * eb1 - 2 * cw1 * eb1 * eb0 * eb0;
        d4 = eb0 * eb0 * eb1 * eb1;
        const double norm = std::sqrt(2 * M_PI) * sigma;
        n0 /= norm;
        n1 /= norm;
        n2 /= norm;
        n3 /= norm;
        m1 = n1 - d1 * n0;
        m2 = n2 - d2 * n0;
        m3 = n3 - d3 * n0;
        m4 = -d4 * n0;
        const double den = 1 + d1 + d2 + d3 + d4;
        causalGain = (n0 + n1 + n2 + n3) / den;
        anticausalGain = (m1 + m2 + m3 + m4) / den;
    }
};

// 8 lines side by side: one register with AVX-512, two independent 4-double recursions with AVX2.
typedef double v8d __attribute__((vector_size(64)));

// Line buffers of vector lanes, aligned to the vector size.
template <class V>
class LaneBuffer {
public:
    explicit LaneBuffer(size_t n)
        : m_data(static_cast<V*>(std::aligned_alloc(128, ((n * sizeof(V) + 127) / 128) * 128 + 128)))
    {
        if (!m_data)
            throw std::bad_alloc();
    }
    ~LaneBuffer() { std::free(m_data); }
    LaneBuffer(const LaneBuffer&) = delete;
    LaneBuffer& operator=(const LaneBuffer&) = delete;
    V* data() { return m_data; }
    V& operator[](size_t i) { return m_data[i]; }

private:
    V* m_data;
};

// Every helper that takes or returns a vector is always inlined: the kernels are compiled for several
// instruction sets, and a vector passed across a call between them would change its calling convention.
template <class V>
inline __attribute__((always_inline)) V Splat(double s)
{
    return V{} + s;
}

// One line (or V lines side by side) of n positions in X (V units, contiguous); the blurred line goes to
// Y. X keeps its values.
template <class V>
inline __attribute__((always_inline)) void DericheLine(const V* X, V* Y, size_t n, const DericheCoefficients& k)
{
    const V n0 = Splat<V>(k.n0), n1 = Splat<V>(k.n1), n2 = Splat<V>(k.n2), n3 = Splat<V>(k.n3);
    const V m1 = Splat<V>(k.m1), m2 = Splat<V>(k.m2), m3 = Splat<V>(k.m3), m4 = Splat<V>(k.m4);
    const V d1 = Splat<V>(k.d1), d2 = Splat<V>(k.d2), d3 = Splat<V>(k.d3), d4 = Splat<V>(k.d4);
    // causal: the line continues its first pixel to the left
    V x1 = X[0], x2 = X[0], x3 = X[0];
    V y1 = X[0] * Splat<V>(k.causalGain), y2 = y1, y3 = y1, y4 = y1;
    for (size_t i = 0; i < n; ++i) {
        const V x0 = X[i];
        // the previous output enters last, so each step waits for one multiply and one subtraction
        const V y0 = ((n0 * x0 + n1 * x1 + n2 * x2 + n3 * x3) - (d2 * y2 + d3 * y3 + d4 * y4)) - d1 * y1;
        Y[i] = y0;
        x3 = x2;
        x2 = x1;
        x1 = x0;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y0;
    }
    // anti-causal: the line continues its last pixel to the right
    const V last = X[n - 1];
    V xa1 = last, xa2 = last, xa3 = last, xa4 = last;
    V ya1 = last * Splat<V>(k.anticausalGain), ya2 = ya1, ya3 = ya1, ya4 = ya1;
    for (size_t i = n; i-- > 0;) {
        const V ya0 = ((m1 * xa1 + m2 * xa2 + m3 * xa3 + m4 * xa4) - (d2 * ya2 + d3 * ya3 + d4 * ya4)) - d1 * ya1;
        xa4 = xa3;
        xa3 = xa2;
        xa2 = xa1;
        xa1 = X[i];
        ya4 = ya3;
        ya3 = ya2;
        ya2 = ya1;
        ya1 = ya0;
        Y[i] = Y[i] + ya0;
    }
}

inline __attribute__((always_inline)) uint8_t ClampByte(double v)
{
    return uint8_t(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
}

// Lanes: L lines at once. Column pass: lines are byte columns (elements) of the picture; row pass:
// lines are the channels of L rows.
template <class V, int L>
__attribute__((target_clones("avx512f", "avx2", "default"))) void BlurColumns(const uint8_t* src, uint8_t* dst, size_t elems,
                                                                  size_t count, size_t h, const DericheCoefficients& k)
{
    // columns 0 … count − 1 (a multiple of L) of rows `elems` bytes apart
    LaneBuffer<V> X(h), Y(h);
    for (size_t e = 0; e + L <= count; e += L) {
        if constexpr (L == 8) {
            // 8 adjacent bytes of a row in and out as whole vectors
            typedef uint8_t vb __attribute__((vector_size(8)));
            typedef int32_t vi __attribute__((vector_size(32)));
            for (size_t p = 0; p < h; ++p) {
                vb b;
                std::memcpy(&b, src + p * elems + e, sizeof(b));
                X[p] = __builtin_convertvector(b, V);
            }
            DericheLine<V>(X.data(), Y.data(), h, k);
            const V zero = Splat<V>(0.0), top = Splat<V>(255.0);
            for (size_t p = 0; p < h; ++p) {
                V y = Y[p];
                y = y < zero ? zero : y;
                y = y > top ? top : y; // clamped, then truncated as ClampByte does
                const vb o = __builtin_convertvector(__builtin_convertvector(y, vi), vb);
                std::memcpy(dst + p * elems + e, &o, sizeof(o));
            }
        } else {
            for (size_t p = 0; p < h; ++p) {
                const uint8_t* s = src + p * elems + e;
                for (int l = 0; l < L; ++l)
                    reinterpret_cast<double*>(&X[p])[l] = double(s[l]);
            }
            DericheLine<V>(X.data(), Y.data(), h, k);
            for (size_t p = 0; p < h; ++p) {
                uint8_t* d = dst + p * elems + e;
                for (int l = 0; l < L; ++l)
                    d[l] = ClampByte(reinterpret_cast<const double*>(&Y[p])[l]);
            }
        }
    }
}

template <class V, int L>
__attribute__((target_clones("avx512f", "avx2", "default"))) void BlurRows(uint8_t* img, size_t w, size_t rows, int channels,
                                                               const DericheCoefficients& k)
{
    // X holds position-major, channel, lane: line (channel c) of lane l at X[p × C + c][l]
    const size_t C = size_t(channels);
    LaneBuffer<V> X(w * C), Y(w), line(w);
    for (size_t y = 0; y + L <= rows; y += L) {
        for (int l = 0; l < L; ++l) {
            const uint8_t* s = img + (y + size_t(l)) * w * C;
            for (size_t i = 0; i < w * C; ++i)
                reinterpret_cast<double*>(&X[i])[l] = double(s[i]);
        }
        for (size_t c = 0; c < C; ++c) {
            for (size_t p = 0; p < w; ++p)
                line[p] = X[p * C + c];
            DericheLine<V>(line.data(), Y.data(), w, k);
            for (int l = 0; l < L; ++l) {
                uint8_t* d = img + (y + size_t(l)) * w * C + c;
                for (size_t p = 0; p < w; ++p)
                    d[p * C] = ClampByte(reinterpret_cast<const double*>(&Y[p])[l]);
            }
        }
    }
}

} // namespace

double UnsharpSigma(double radius)
{
    return (std::fabs(radius) + 1.0) / std::sqrt(2.0 * std::log(255.0));
}

bool DericheGaussianBlur(const uint8_t* src, uint8_t* dst, int width, int height, int channels, double sigma,
                         bool reference)
{
    if (!src || !dst || width <= 0 || height <= 0 || channels <= 0 || !(sigma > 0.0))
        return false;
    try {
        const DericheCoefficients k(sigma);
        const size_t elems = size_t(width) * size_t(channels);
        const size_t lanes = reference ? 0 : (elems / 8) * 8;
        if (lanes)
            BlurColumns<v8d, 8>(src, dst, elems, lanes, size_t(height), k);
        // the remaining columns one at a time (all of them for the plain form)
        if (elems > lanes)
            BlurColumns<double, 1>(src + lanes, dst + lanes, elems, elems - lanes, size_t(height), k);
        const size_t rows4 = reference ? 0 : (size_t(height) / 8) * 8;
        if (rows4)
            BlurRows<v8d, 8>(dst, size_t(width), rows4, channels, k);
        if (size_t(height) > rows4)
            BlurRows<double, 1>(dst + rows4 * elems, size_t(width), size_t(height) - rows4, channels, k);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
