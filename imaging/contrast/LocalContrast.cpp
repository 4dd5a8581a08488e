/*
 * Loads an 8-bit RGB picture into a float working bitmap and raises its local contrast: luminance,
 * optional edge weights, dark and bright envelopes of the luminance, a per-pixel stretch between
 * them, and optionally a per-pixel gamma from a smoothed luminance. The setters only store values
 * and mark which cached bitmaps are stale; Process rebuilds the stale ones and reuses the rest.
 * Process rewrites the working picture in place, so calling it again without SetImage works on the
 * already processed picture.
 */
#include "imaging/contrast/LocalContrast.h"

#include "imaging/contrast/LineFilters.h"

#include <cmath>

bool CLocalContrast::SetImage(const uint8_t* buffer, int width, int height)
{
    ReleaseBuffers();
    // Releasing m_lum is what makes Process recompute the luminance, since it is rebuilt only when
    // empty.
    m_paramsDirty = m_smoothDirty = m_edgeDirty = true;
    if (!m_rgb.LoadRGB8(buffer, width, height)) {
        m_rgb.Release();
        return false;
    }
    return true;
}

void CLocalContrast::SetMode(int mode)
{
    if (mode != m_mode) {
        m_mode = mode;
        m_paramsDirty = true;
    }
}

void CLocalContrast::SetPreSmoothing(float value)
{
    if (value != m_preSmoothing) {
        m_preSmoothing = value;
        m_paramsDirty = true;
    }
}

void CLocalContrast::SetRadius(float value)
{
    if (value != m_radius) {
        m_radius = value;
        m_paramsDirty = m_smoothDirty = true;
    }
}

void CLocalContrast::SetMinimumRange(float value)
{
    if (value != m_minimumRange) {
        m_minimumRange = value;
        m_paramsDirty = true;
    }
}

void CLocalContrast::SetEdgeStrength(float value)
{
    if (value != m_edgeStrength) {
        m_edgeStrength = value;
        m_paramsDirty = m_edgeDirty = true;
        // With the weights released, Process falls back to the plain envelopes.
        if (value == 0.0f)
            m_edge.Release();
    }
}

void CLocalContrast::SetGammaLimits(float dark, float bright)
{
    if (dark != m_darkLimit || bright != m_brightLimit) {
        m_darkLimit = dark;
        m_brightLimit = bright;
        m_paramsDirty = true;
    }
}

bool CLocalContrast::GetImage(uint8_t* buffer, int width, int height) const
{
    return m_rgb.StoreRGB8(buffer, width, height);
}

void CLocalContrast::ReleaseBuffers()
{
    for (CPlanarBitmap* b : {&m_lum, &m_chanMin, &m_chanMax, &m_dark, &m_bright, &m_smooth, &m_edge})
        b->Release();
}

void CLocalContrast::Process()
{
    if (m_rgb.Empty() || m_mode != 0)
        return;
    using namespace contrast;
    // Luminance and edge weights.
    if (m_lum.Empty())
        m_lum.Luminance(m_rgb);
    if (m_edgeStrength > 0.0f && (m_edge.Empty() || m_edgeDirty)) {
        EdgeWeights(m_lum, m_edgeStrength, m_edge, m_reference);
        m_edgeDirty = false;
    }
    const bool weighted = m_edgeStrength > 0.0f && !m_edge.Empty();
    // The envelopes.
    if (m_paramsDirty || m_dark.Empty() || m_bright.Empty()) {
        const float r = m_radius * 0.5f;
        m_dark.CopyFrom(m_lum);
        m_bright.CopyFrom(m_lum);
        if (weighted) {
            EnvelopeWeighted(m_dark, m_edge, r, EEnvelope::Dark, m_reference);
            EnvelopeWeighted(m_bright, m_edge, r, EEnvelope::Bright, m_reference);
        } else {
            EnvelopePlain(m_dark, r, EEnvelope::Dark, m_reference);
            EnvelopePlain(m_bright, r, EEnvelope::Bright, m_reference);
        }
        m_paramsDirty = false;
        // The smallest gap between the envelopes.
        if (m_minimumRange < 1.0f) {
            const float m = 1.0f - m_minimumRange;
            float* dk = m_dark.Data();
            float* br = m_bright.Data();
            for (size_t i = 0; i < m_dark.SampleCount(); ++i) {
                const float gap = br[i] - dk[i];
                if (gap < m) {
                    // The dark value drops in proportion to itself and bright is set m above it.
                    // Example: minimum range 0.6 gives m = 0.4; dark 0.5, bright 0.7 (gap 0.2)
                    // become 0.375 and 0.775.
                    dk[i] = dk[i] + (m - gap) * dk[i] / (gap - 1.0f);
                    br[i] = dk[i] + m;
                }
            }
        }
    }
    const size_t pixels = m_lum.SampleCount();
    const float* dk = m_dark.Data();
    const float* br = m_bright.Data();
    float* v = m_rgb.Data();
    // A plain stretch without gamma limits.
    if (m_darkLimit <= 0.0f && m_brightLimit <= 0.0f) {
        for (size_t i = 0; i < pixels; ++i, v += 3) {
            const float gap = br[i] - dk[i];
            // Where the envelopes nearly meet, the pixel is left as it is rather than divided by
            // about zero.
            if (gap > 0.000001f)
                for (int c = 0; c < 3; ++c)
                    v[c] = (v[c] - dk[i]) / gap;
        }
        return;
    }
    // Smoothed luminance.
    if (m_smooth.Empty() || m_smoothDirty) {
        m_smooth.CopyFrom(m_lum);
        Smooth(m_smooth, m_radius, m_reference);
        m_smoothDirty = false;
    }
    // Gamma limits, then the per-pixel stretch and gamma.
    const float brightLimit = m_brightLimit >= 0.5f ? 0.49f : m_brightLimit;
    // ln 0.5 / ln s is the exponent that maps s to 0.5; these bound it. Example: both limits 0.2
    // give gLow = ln 0.5 / ln 0.3 ≈ 0.58 and gHigh = ln 0.5 / ln 0.7 ≈ 1.94.
    const float gLow = m_ln05 / std::log(0.5f - m_darkLimit);
    const float gHigh = m_ln05 / std::log(0.5f + brightLimit);
    const float* S = m_smooth.Data();
    for (size_t i = 0; i < pixels; ++i, v += 3) {
        const float gap = br[i] - dk[i];
        float s;
        if (gap > 0.000001f) {
            s = (S[i] - dk[i]) / gap;
            for (int c = 0; c < 3; ++c)
                v[c] = (v[c] - dk[i]) / gap;
        } else {
            s = S[i];
        }
        if (s > 0.0f && s < 1.0f) {
            // Example: local mean s = 0.25 gives g = 0.5, raised to 0.58 by the limits above.
            float g = m_ln05 / std::log(s);
            g = g < gLow ? gLow : (g > gHigh ? gHigh : g);
            for (int c = 0; c < 3; ++c)
                if (v[c] > 0.0f)
                    v[c] = std::exp(std::log(v[c]) * g);
        }
    }
}
