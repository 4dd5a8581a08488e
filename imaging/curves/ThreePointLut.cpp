/*
 * Turns a centre, height and width into five control points and draws a cardinal spline through
 * them into a 256-entry byte curve that Value interpolates. SetRange places the points and calls
 * BuildCurve, which samples each of the four segments 99 times and joins the samples with LineTo.
 */
#include "imaging/curves/ThreePointLut.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// trunc(v), rounded instead near the ends: below 1 by +0.5, from 256 up by −0.5.
int Position(double v)
{
    // Example: −0.3 gives 0, 0.7 gives 1, 256.4 gives 255.
    const int t = int(v);
    if (t < 1)
        return int(v + 0.5);
    if (t >= 256)
        return int(v - 0.5);
    return t;
}
} // namespace

void CThreePointLut::SetRange(double a, double b, double c)
{
    X[2] = a;
    Y[2] = b;
    X[0] = Y[0] = 0;
    Y[1] = Y[3] = 0;
    X[4] = 1;
    Y[4] = 0;
    // The peak sits at the centre with its feet half a width either side: centre 0.5, width 0.4
    // give 0.3, 0.5, 0.7.
    const double h = std::min(c, 1.0) * 0.5;
    X[1] = a - h;
    X[3] = a + h;
    const double slope = b / h;
    // A left foot below 0 moves the peak to X[1] and starts the curve at the rising edge's height
    // at 0. Example: centre 0.1, width 0.4 give Y[0] = 0.5 × height; with Wrap the cut-off part
    // reappears at the right end, X[3] = 0.9, Y[4] = 0.5 × height.
    if (X[1] < 0) {
        X[1] = a;
        X[0] = 0;
        Y[2] = 0;
        Y[3] = 0;
        Y[1] = b;
        X[2] = a + h;
        X[4] = 1;
        Y[4] = 0;
        Y[0] = slope * (h - a);
        X[3] = (1 - (a + h)) * 0.5 + (a + h);
        if (Wrap) {
            Y[4] = slope * (h - a);
            Y[3] = 0;
            X[4] = 1;
            X[3] = a - h + 1;
        }
    }
    // The mirror case for a right foot beyond 1.
    if (a + h > 1) {
        X[0] = Y[0] = 0;
        Y[1] = Y[2] = 0;
        X[4] = 1;
        X[2] = a - h;
        X[3] = a;
        Y[3] = b;
        X[1] = (a - h) * 0.5;
        Y[4] = slope * (a + h - 1);
        if (Wrap) {
            Y[0] = slope * (a + h - 1);
            X[1] = a + h - 1;
            X[0] = 0;
            Y[1] = 0;
        }
    }
    BuildCurve();
}

void CThreePointLut::LineTo(int px, int py)
{
    px = Clamp255(px);
    py = Clamp255(py);
    if (px == m_lastX)
        return;
    // Fills from the last x toward px in either direction, starting from the value stored there.
    // Example: last x 10 holding 20, px 14, py 28 give entries 20, 22, 24, 26, then 28.
    const int y0 = m_curve[size_t(m_lastX)];
    const int n = std::abs(px - m_lastX);
    const int dir = px > m_lastX ? 1 : -1;
    const double q = double(py - y0) / double(n);
    for (int i = 0; i < n; ++i)
        m_curve[size_t(m_lastX + i * dir)] = uint8_t(Clamp255(y0 + int(double(i) * q)));
    m_curve[size_t(px)] = uint8_t(py);
    m_lastX = px;
}

void CThreePointLut::BuildCurve()
{
    m_lastX = 0;
    const double s = (1 - Tension) * 0.5;
    for (int i = 0; i < 4; ++i) {
        const int ib = i == 0 ? 0 : i - 1, ia = i == 3 ? 4 : i + 2;
        const double xs[4] = {X[ib] * 256, X[i] * 256, X[i + 1] * 256, X[ia] * 256};
        const double ys[4] = {Y[ib] * 256, Y[i] * 256, Y[i + 1] * 256, Y[ia] * 256};
        if (i == 0)
            m_curve[0] = uint8_t(Clamp255(int(std::clamp(Y[0] * 256, 0.0, 255.0))));
        const double dt = 1.0 / 99.0;
        for (double t = dt; t <= 1.0; t += dt) {
            const double t2 = t * t, t3 = t2 * t;
            const double w0 = s * (-t3 + 2 * t2 - t);
            // Cardinal spline weights with s = (1 − Tension) / 2; they sum to 1 for every t.
            const double w1 = s * (t2 - t3) + 2 * t3 - 3 * t2 + 1;
            const double w2 = s * (t3 - 2 * t2 + t) - 2 * t3 + 3 * t2;
            const double w3 = s * (t3 - t2);
            const double cx = w0 * xs[0] + w1 * xs[1] + w2 * xs[2] + w3 * xs[3];
            const double cy = w0 * ys[0] + w1 * ys[1] + w2 * ys[2] + w3 * ys[3];
            LineTo(Position(cx), Position(cy));
        }
        // the last segment ends on the right end value (the stepped t may stop just short of 1)
        if (i == 3)
            m_curve[255] = uint8_t(Clamp255(int(std::clamp(Y[4] * 256, 0.0, 255.0))));
    }
}

double CThreePointLut::Value(double x, double low, double high) const
{
    double d = (x - low) / (high - low);
    if (!(d >= 0))
        d = 0;
    if (d >= 1)
        return m_curve[255];
    const double f = d * 255;
    // Example: d = 0.5 gives f = 127.5, halfway between entries 127 and 128.
    const int k = std::min(int(f), 254);
    return m_curve[size_t(k)] + (double(m_curve[size_t(k) + 1]) - double(m_curve[size_t(k)])) * (f - std::trunc(f));
}
