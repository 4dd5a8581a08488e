#pragma once
// Edge-aware local tone mapping: stretches every region between a local dark envelope and a local bright
// envelope of the luminance and pulls the local mean toward middle grey with a per-pixel gamma.
// Mode 0 (envelopes from the luminance) is the one the pipelines use; the other modes are not provided
// (SetMode with another value is stored, and Process then leaves the picture unchanged).
#include "imaging/buffers/PlanarBitmap.h"

#include <cmath>
#include <cstdint>

class CLocalContrast {
public:
    CLocalContrast() = default;
    virtual ~CLocalContrast() = default;

    // Loads a packed 8-bit RGB buffer as the working picture (samples / 255), releases the work bitmaps
    // and marks everything dirty.
    bool SetImage(const uint8_t* buffer, int width, int height);
    void SetMode(int mode);
    void SetPreSmoothing(float value);
    void SetRadius(float value);
    void SetMinimumRange(float value);
    void SetEdgeStrength(float value);
    void SetGammaLimits(float dark, float bright);
    void Process();
    // The working picture back into an 8-bit buffer of the same size (nothing for another size).
    bool GetImage(uint8_t* buffer, int width, int height) const;
    void ReleaseBuffers();

    // Uses the plain line filters instead of the vectorised ones (identical results; for tests).
    void SetReferenceFilters(bool reference) { m_reference = reference; }
    const CPlanarBitmap& Picture() const { return m_rgb; }
    const CPlanarBitmap& EdgeWeightBitmap() const { return m_edge; }
    int Mode() const { return m_mode; }
    float Radius() const { return m_radius; }
    float EdgeStrength() const { return m_edgeStrength; }

private:
    CPlanarBitmap m_lum, m_chanMin, m_chanMax, m_dark, m_bright, m_smooth, m_edge; // the seven work bitmaps
    CPlanarBitmap m_spare, m_rgb;
    bool m_paramsDirty = true, m_smoothDirty = true, m_edgeDirty = true;
    const float m_ln05 = std::log(0.5f);
    int m_mode = 1;
    float m_preSmoothing = 20.0f;
    float m_radius = 10.0f;
    float m_minimumRange = 0.6f;
    float m_edgeStrength = 0.0f;
    float m_darkLimit = 0.0f, m_brightLimit = 0.0f;
    bool m_reference = false;
};
