#pragma once
// Resampling filters: a width (the filter's reach at scale 1) and a weight for a distance in source pixels.
#include <cmath>

class CGenericFilter {
public:
    explicit CGenericFilter(double width) : m_width(width) {}
    virtual ~CGenericFilter() = default;
    virtual double Filter(double t) const = 0;
    double GetWidth() const { return m_width; }
    void SetWidth(double width) { m_width = width; }

protected:
    double m_width;
};

// The triangle: width − |t| inside the width, else 0 (1 − |t| for the default width 1).
class CBilinearFilter : public CGenericFilter {
public:
    explicit CBilinearFilter(double width = 1.0) : CGenericFilter(width) {}
    double Filter(double t) const override
    {
        t = std::fabs(t);
        return t < m_width ? m_width - t : 0.0;
    }
};

// Box: 1 inside half a pixel (area averaging when reducing).
class CBoxFilter : public CGenericFilter {
public:
    explicit CBoxFilter(double width = 0.5) : CGenericFilter(width) {}
    double Filter(double t) const override { return std::fabs(t) <= m_width ? 1.0 : 0.0; }
};

// Keys cubic with a = −0.5 (Catmull–Rom): interpolating, sharp, slight overshoot.
class CCatmullRomFilter : public CGenericFilter {
public:
    CCatmullRomFilter() : CGenericFilter(2.0) {}
    double Filter(double t) const override
    {
        t = std::fabs(t);
        if (t < 1.0)
            return (1.5 * t - 2.5) * t * t + 1.0;
        if (t < 2.0)
            return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
        return 0.0;
    }
};

// Mitchell–Netravali with B = C = 1/3: a smooth cubic with little ringing.
class CMitchellFilter : public CGenericFilter {
public:
    CMitchellFilter() : CGenericFilter(2.0) {}
    double Filter(double t) const override
    {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        t = std::fabs(t);
        if (t < 1.0)
            return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6.0;
        if (t < 2.0)
            return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) /
                   6.0;
        return 0.0;
    }
};

// Lanczos with three lobes.
class CLanczos3Filter : public CGenericFilter {
public:
    CLanczos3Filter() : CGenericFilter(3.0) {}
    double Filter(double t) const override
    {
        t = std::fabs(t);
        if (t < 1e-12)
            return 1.0;
        if (t >= 3.0)
            return 0.0;
        const double pt = M_PI * t;
        return 3.0 * std::sin(pt) * std::sin(pt / 3.0) / (pt * pt);
    }
};
