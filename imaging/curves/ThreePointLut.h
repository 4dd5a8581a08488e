#pragma once
// A selected range (centre, height, width, all 0 … 1) as a smooth 256-entry curve for the histogram
// display: a cardinal spline through five control points, drawn into the table as line segments.
#include <array>
#include <cstdint>

class CThreePointLut {
public:
    CThreePointLut() = default;
    virtual ~CThreePointLut() = default;

    void SetRange(double centre, double height, double width);
    // Linear interpolation in the curve for x placed in low … high.
    double Value(double x, double low, double high) const;

    const std::array<uint8_t, 256>& Curve() const { return m_curve; }
    double Tension = 0.1;
    int Wrap = 1;
    double X[5] = {0, 0.25, 0.5, 0.75, 1.0};
    double Y[5] = {0, 0, 0, 0, 0};

private:
    void BuildCurve();
    void LineTo(int px, int py);
    std::array<uint8_t, 256> m_curve{};
    int m_lastX = 0;
};
