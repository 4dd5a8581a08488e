#pragma once
// The content-reframe warp: a picture already resampled to its new frame is warped so that the subject
// band between the lines x1..x2 and y1..y2 is sampled at one rate and the parts outside it at the side
// factor s times that rate; the sum of both fills the frame. With the initial parameters (0, 1, 0, 1) the
// warp is the identity.
#include <cstdint>

struct CReframeParams {
    double x1 = 0.0, x2 = 1.0; // subject lines, fractions of the width
    double y1 = 0.0, y2 = 1.0; // subject lines, fractions of the height
    double s = 0.38;           // sampling rate outside the band relative to inside it
};

enum class CWarpMode { Nearest, Smooth };

// The mapping along one axis: output position k of `size` positions to a source position.
struct CWarpAxis {
    int size = 0;
    int g = 0, h = 0;   // band in pixels: trunc(size × lo), trunc(size × hi)
    double s = 0.38;
    double scale = 1.0; // size / (s × g + (h − g) + s × (size − h)), or 1 when that is not positive

    CWarpAxis(int size, double lo, double hi, double s);
    double Source(int k) const;
};

// Warps a packed 24-bit picture in place (it reads from a copy). Nearest: the pixel at the floored source
// position when inside, else the pixel keeps its value. Smooth: bicubic convolution (a = −1) of the clamped
// 4 × 4 neighbourhood, rows first, rounded and clamped to 0..255. Returns false when the copy cannot be
// allocated or the sizes are not positive (the picture is then unchanged).
bool ReframeWarp(uint8_t* rgb, int width, int height, const CReframeParams& params, CWarpMode mode);

// Size of the applied result for a document picture of docWidth × docHeight when the tool shows a
// display picture of displayWidth × displayHeight fitted from a source of sourceWidth × sourceHeight:
// the display's aspect at the document's resolution, reducing one side. An unchanged frame keeps the
// document's size.
struct CReframeSize {
    int width = 0;
    int height = 0;
};
CReframeSize ReframeApplySize(int docWidth, int docHeight, int displayWidth, int displayHeight, int sourceWidth,
                              int sourceHeight);
