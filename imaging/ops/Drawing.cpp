// Hand-over to the window system on plain pixel views: Draw, StretchDraw, FromBitmap, ToBitmap.
#include "imaging/CISImageEx.h"
#include "imaging/buffers/PixelView.h"
#include "imaging/buffers/QuickBitmap.h"
#include "imaging/ops/OpsCommon.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Colour of picture pixel (x, y) as red, green, blue, alpha (palette pictures through their palette).
inline void PixelAt(const CISImageEx& img, unsigned x, unsigned y, uint8_t out[4])
{
    const uint8_t* row = img.Row(y);
    switch (img.BitsPerPixel) {
    // 32-bit pixels are copied as stored, so their bytes are taken as red, green, blue, alpha.
    case 32: std::memcpy(out, row + size_t(x) * 4, 4); return;
    case 24:
        // 24-bit bytes are read in order as red, green, blue, with alpha fixed at opaque.
        out[0] = row[3 * x];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x + 2];
        out[3] = 255;
        return;
    default: {
        // 8-bit pixels index the palette directly; 1-bit pixels use entry 0 or 1.
        const unsigned index = img.BitsPerPixel == 8 ? row[x] : unsigned(ops::GetBit(row, x));
        const CISPaletteEntry& e = img.Palette[index];
        out[0] = e.Red;
        out[1] = e.Green;
        out[2] = e.Blue;
        out[3] = 255;
        return;
    }
    }
}

// Writes red, green, blue, alpha onto a BGRA32 surface pixel, blending by alpha.
inline void PutBGRA(uint8_t* d, const uint8_t rgba[4])
{
    // An opaque pixel replaces the surface pixel, with red and blue swapped into the surface's
    // blue-first order.
    const unsigned a = rgba[3];
    if (a == 255) {
        d[0] = rgba[2];
        d[1] = rgba[1];
        d[2] = rgba[0];
        d[3] = 255;
        return;
    }
    // Otherwise source-over: red 255 at alpha 64 over a red of 0 gives (255 × 64 + 127) / 255 =
    // 64.
    d[0] = uint8_t((rgba[2] * a + d[0] * (255u - a) + 127u) / 255u);
    d[1] = uint8_t((rgba[1] * a + d[1] * (255u - a) + 127u) / 255u);
    d[2] = uint8_t((rgba[0] * a + d[2] * (255u - a) + 127u) / 255u);
    // Result alpha is the source alpha plus the share of the old alpha it leaves.
    d[3] = uint8_t(a + (d[3] * (255u - a) + 127u) / 255u);
}

bool Drawable(unsigned bpp)
{
    return bpp == 1 || bpp == 8 || bpp == 24 || bpp == 32;
}

} // namespace

// Copies the picture with its top-left at (x, y) onto a BGRA32 surface; only 32-bit pixels blend
// by their alpha, and parts outside the surface are clipped.
unsigned CISImageEx::Draw(const CPixelView& surface, int x, int y) const
{
    if (IsEmpty())
        return IS_ERR_EMPTY;
    if (!Drawable(BitsPerPixel))
        return IS_ERR_DEPTH;
    if (!surface.Valid() || surface.format != EPixelFormat::BGRA32)
        return IS_ERR_EMPTY;
    // Clipped to the overlap, with 64-bit sums against overflow: x = −5, Width 20 on a 100-wide
    // surface fills columns 0..14 from picture columns 5..19.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = int(std::min<int64_t>(surface.width, int64_t(x) + Width));
    const int y1 = int(std::min<int64_t>(surface.height, int64_t(y) + Height));
    uint8_t px[4];
    for (int sy = y0; sy < y1; ++sy) {
        uint8_t* d = surface.Row(sy) + size_t(x0) * 4;
        for (int sx = x0; sx < x1; ++sx, d += 4) {
            PixelAt(*this, unsigned(sx - x), unsigned(sy - y), px);
            PutBGRA(d, px);
        }
    }
    return IS_OK;
}

// Scales the picture to fill rect, both corners included, by picking the nearest lower source
// pixel; 32-bit pictures are refused here.
unsigned CISImageEx::StretchDraw(const CPixelView& surface, CISRect rect) const
{
    if (IsEmpty())
        return IS_ERR_EMPTY;
    if (BitsPerPixel != 1 && BitsPerPixel != 8 && BitsPerPixel != 24)
        return IS_ERR_DEPTH;
    if (!surface.Valid() || surface.format != EPixelFormat::BGRA32)
        return IS_ERR_EMPTY;
    // Corners may come in any order; sorting them keeps the rectangle's size positive.
    const int left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    // Bounds are inclusive: left 10 and right 19 give a width of 10.
    const int64_t rw = int64_t(right) - left + 1, rh = int64_t(bottom) - top + 1;
    const int x0 = std::max(0, left), y0 = std::max(0, top);
    const int x1 = int(std::min<int64_t>(surface.width, int64_t(right) + 1));
    const int y1 = int(std::min<int64_t>(surface.height, int64_t(bottom) + 1));
    uint8_t px[4];
    for (int sy = y0; sy < y1; ++sy) {
        // The source row is (sy − top) × Height / rh, truncated: Height 5 over rh 10 maps rows to
        // 0, 0, 1, 1, …, 4, 4, and sy ≤ bottom keeps it below Height.
        const unsigned py = unsigned((int64_t(sy - top) * Height) / rh);
        uint8_t* d = surface.Row(sy) + size_t(x0) * 4;
        for (int sx = x0; sx < x1; ++sx, d += 4) {
            const unsigned pxl = unsigned((int64_t(sx - left) * Width) / rw);
            PixelAt(*this, pxl, py, px);
            PutBGRA(d, px);
        }
    }
    return IS_OK;
}

// Converts any view format into a 24-bit picture built in tmp, so this picture changes only once
// creation has succeeded.
unsigned CISImageEx::FromBitmap(const CPixelView& bitmap)
{
    if (!bitmap.Valid())
        return IS_ERR_EMPTY;
    CISImageEx tmp;
    if (unsigned rc = tmp.Create(unsigned(bitmap.width), unsigned(bitmap.height), 24))
        return rc;
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* s = bitmap.Row(y);
        uint8_t* d = tmp.Row(unsigned(y));
        for (int x = 0; x < bitmap.width; ++x, d += 3) {
            switch (bitmap.format) {
            // Grey fills all three channels; RGBA drops alpha; BGRA is reordered to red, green,
            // blue.
            case EPixelFormat::Gray8: d[0] = d[1] = d[2] = s[x]; break;
            case EPixelFormat::RGB24: std::memcpy(d, s + 3 * size_t(x), 3); break;
            case EPixelFormat::RGBA32: std::memcpy(d, s + 4 * size_t(x), 3); break;
            case EPixelFormat::BGRA32:
                d[0] = s[4 * size_t(x) + 2];
                d[1] = s[4 * size_t(x) + 1];
                d[2] = s[4 * size_t(x)];
                break;
            }
        }
    }
    return TakeOver(tmp);
}

unsigned CISImageEx::FromBitmap(const CQuickBitmap& bitmap)
{
    return FromBitmap(bitmap.View());
}

// Makes bitmap the picture's size, fills it with the background and draws the picture over it.
unsigned CISImageEx::ToBitmap(CQuickBitmap& bitmap, uint32_t background) const
{
    if (IsEmpty())
        return IS_ERR_EMPTY;
    if (!Drawable(BitsPerPixel))
        return IS_ERR_DEPTH;
    // An allocation failure in Create is reported as IS_ERR_ALLOC with the bitmap released.
    try {
        bitmap.Create(int(Width), int(Height));
    } catch (const std::bad_alloc&) {
        bitmap.Release();
        return IS_ERR_ALLOC;
    }
    // 32-bit pictures are composited over the background colour first
    bitmap.Fill(background, 255);
    // Drawing at the origin covers the whole bitmap, as both have the picture's size.
    return Draw(bitmap.View(), 0, 0);
}
