// Resizing: the numbered modes of the general resampler, the exact two-pass bilinear resampler (mode 20
// and the bilinear operations) and aspect-preserving fits.
#include "imaging/CISImageEx.h"
#include "imaging/ops/OpsCommon.h"
#include "imaging/resample/FilteredResize.h"
#include "imaging/resample/TwoPassScale.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace ops {

// Linear search where a strict less-than keeps the first of equal distances; at most 256 entries
// are looked at, and a count of 0 returns index 0.
unsigned ClosestIndex(const CISPaletteEntry* palette, unsigned count, uint8_t r, uint8_t g, uint8_t b)
{
    unsigned best = 0;
    // Starts above the largest possible distance 3 × 255², so the first entry always becomes the
    // initial best.
    int bestDist = 1 << 30;
    for (unsigned i = 0; i < count && i < 256; ++i) {
        const int dr = int(palette[i].Red) - r, dg = int(palette[i].Green) - g, db = int(palette[i].Blue) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

bool HasGreyPalette(const CISImageEx& image)
{
    // ColorsUsed must be exactly 256, and only red and green are compared.
    if (image.ColorsUsed != 256)
        return false;
    for (unsigned i = 0; i < 256; ++i)
        if (image.Palette[i].Red != i || image.Palette[i].Green != i)
            return false;
    return true;
}

void CopyResizeAttributes(CISImageEx& to, const CISImageEx& from)
{
    std::memcpy(to.Palette, from.Palette, sizeof(to.Palette));
    to.ColorsUsed = from.ColorsUsed;
    to.FileType = from.FileType;
    to.ResolutionUnit = from.ResolutionUnit;
    // Resolutions lose their fraction: 72.6 becomes 72.
    to.XResolution = std::trunc(from.XResolution);
    to.YResolution = std::trunc(from.YResolution);
}

} // namespace ops

namespace {

// Runs the two-pass bilinear scaler over the whole buffers of s and d at their own sizes; false
// when Scale returns null.
template <class Data>
bool Bilinear(const CISImageEx& s, CISImageEx& d)
{
    C2PassScale<CBilinearFilter, Data> scaler;
    return scaler.Scale(s.Pixels(), s.Width, s.Height, d.Pixels(), d.Width, d.Height) != nullptr;
}

// 8-bit indexes: nearest keeps the indexes; other modes filter the palette colours and match each result
// back to the closest palette entry.
bool ResizePalette(const CISImageEx& s, CISImageEx& d, EResampleFilter filter)
{
    // Nearest sampling never mixes pixels, so the source indexes are copied and need no palette
    // match.
    if (filter == EResampleFilter::Nearest)
        return FilteredResize(s.Pixels(), s.Width, s.Height, d.Pixels(), d.Width, d.Height, 1, filter);
    // ColorsUsed 0 means all 256 entries are searched.
    const unsigned count = s.ColorsUsed ? s.ColorsUsed : 256;
    // On a grey ramp an index equals its red and green level, so filtering indexes directly gives
    // valid indexes.
    if (ops::HasGreyPalette(s)) // grey ramp: the indexes are the levels
        return FilteredResize(s.Pixels(), s.Width, s.Height, d.Pixels(), d.Width, d.Height, 1, filter);
    // Otherwise each index is expanded to its palette colour, resampled as three channels and
    // mapped back.
    std::vector<uint8_t> rgb(size_t(s.Width) * s.Height * 3), out(size_t(d.Width) * d.Height * 3);
    for (size_t i = 0; i < size_t(s.Width) * s.Height; ++i) {
        const CISPaletteEntry& e = s.Palette[s.Pixels()[i]];
        rgb[3 * i] = e.Red;
        rgb[3 * i + 1] = e.Green;
        rgb[3 * i + 2] = e.Blue;
    }
    if (!FilteredResize(rgb.data(), s.Width, s.Height, out.data(), d.Width, d.Height, 3, filter))
        return false;
    // Each distinct result colour is matched once; the key packs red, green and blue into the low
    // 24 bits.
    std::unordered_map<uint32_t, uint8_t> cache;
    for (size_t i = 0; i < size_t(d.Width) * d.Height; ++i) {
        const uint32_t key = uint32_t(out[3 * i]) | uint32_t(out[3 * i + 1]) << 8 | uint32_t(out[3 * i + 2]) << 16;
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.emplace(key, uint8_t(ops::ClosestIndex(s.Palette, count, out[3 * i], out[3 * i + 1],
                                                              out[3 * i + 2])))
                     .first;
        d.Pixels()[i] = it->second;
    }
    return true;
}

// 1-bit: the bits as coverage 0 / 255, resampled, then set where the coverage reaches `level`.
bool ResizeOneBit(const CISImageEx& s, CISImageEx& d, EResampleFilter filter, int level)
{
    std::vector<uint8_t> grey(size_t(s.Width) * s.Height), out(size_t(d.Width) * d.Height);
    for (unsigned y = 0; y < s.Height; ++y)
        for (unsigned x = 0; x < s.Width; ++x)
            grey[size_t(y) * s.Width + x] = ops::GetBit(s.Row(y), x) ? 255 : 0;
    if (!FilteredResize(grey.data(), s.Width, s.Height, out.data(), d.Width, d.Height, 1, filter))
        return false;
    // Cleared first because SetBit changes single bits, so bits past the width in each row end up
    // zero.
    std::memset(d.Pixels(), 0, d.BufferBytes());
    for (unsigned y = 0; y < d.Height; ++y)
        for (unsigned x = 0; x < d.Width; ++x)
            ops::SetBit(d.Row(y), x, out[size_t(y) * d.Width + x] >= level);
    return true;
}

// Counts set bits; ResizeFrom compares twice the count with the pixel total to pick a threshold.
size_t CountOnes(const CISImageEx& s)
{
    size_t ones = 0;
    for (unsigned y = 0; y < s.Height; ++y)
        for (unsigned x = 0; x < s.Width; ++x)
            ones += ops::GetBit(s.Row(y), x);
    return ones;
}

} // namespace

// Replaces this picture with source resized to width × height; on any failure after creation this
// picture is freed. Palette, file type and truncated resolution come from source.
unsigned CISImageEx::ResizeFrom(const CISImageEx& source, unsigned width, unsigned height, int mode)
{
    if (source.IsEmpty() || width == 0 || height == 0)
        return IS_ERR_EMPTY;
    // Writing into the source while reading it would corrupt it, so a self-resize goes through
    // Resize's temporary.
    if (&source == this)
        return Resize(width, height, mode);
    if (width == source.Width && height == source.Height)
        return CopyFrom(source);
    if (unsigned rc = Create(width, height, source.BitsPerPixel)) {
        Free();
        return rc;
    }
    // Enlarging if either side grows: 200×100 to 300×50 counts.
    const bool enlarging = width > source.Width || height > source.Height;
    bool ok = false;
    try {
        switch (source.BitsPerPixel) {
        case 24:
            if (mode == 20) {
                ok = Bilinear<CDataRGB_UBYTE>(source, *this);
            } else {
                // For 24-bit, modes 14 and 15 become 17 when enlarging; mode 20 uses the two-pass
                // bilinear scaler.
                const int m = enlarging && (mode == 14 || mode == 15) ? 17 : mode;
                ok = FilteredResize(source.Pixels(), source.Width, source.Height, Pixels(), width, height, 3,
                                    FilterForMode(m));
            }
            break;
        case 32:
            ok = mode == 20 ? Bilinear<CDataRGBA_UBYTE>(source, *this)
                            : FilteredResize(source.Pixels(), source.Width, source.Height, Pixels(), width, height,
                                             4, FilterForMode(mode));
            break;
        case 8: {
            // 8-bit: 14 or 15 become 14, 16 and 18 stay, any other mode becomes 16; enlarging
            // turns 14 into 16.
            int m = (mode == 14 || mode == 15) ? 14 : (mode == 16 || mode == 18 ? mode : 16);
            if (enlarging && m == 14)
                m = 16;
            ok = ResizePalette(source, *this, FilterForMode(m));
            break;
        }
        case 1: {
            int m = (mode == 14 || mode == 15) ? 14 : 16;
            int level = 192;
            if (enlarging)
                m = 16;
            else
                level = CountOnes(source) * 2 < size_t(source.Width) * source.Height ? 64 : 192;
            ok = ResizeOneBit(source, *this, FilterForMode(m), level);
            break;
        }
        default:
            Free();
            return IS_ERR_DEPTH;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        Free();
        return IS_ERR_ALLOC;
    }
    // Attributes are copied only after a successful resample.
    ops::CopyResizeAttributes(*this, source);
    return IS_OK;
}

// Resizes into a temporary and takes it over, so a failure leaves this picture unchanged.
unsigned CISImageEx::Resize(unsigned width, unsigned height, int mode)
{
    if (IsEmpty() || width == 0 || height == 0)
        return IS_ERR_EMPTY;
    CISImageEx tmp;
    if (unsigned rc = tmp.ResizeFrom(*this, width, height, mode))
        return rc;
    return TakeOver(tmp);
}

unsigned CISImageEx::ResizeRGBFrom(const CISImageEx& source, unsigned width, unsigned height, int mode)
{
    if (source.IsEmpty() || width == 0 || height == 0)
        return IS_ERR_EMPTY;
    if (source.BitsPerPixel != 24)
        return IS_ERR_DEPTH;
    // Resizing into itself goes through a temporary so the source stays intact while it is read.
    if (&source == this) {
        CISImageEx tmp;
        if (unsigned rc = tmp.ResizeRGBFrom(*this, width, height, mode))
            return rc;
        return TakeOver(tmp);
    }
    if (unsigned rc = Create(width, height, 24)) {
        Free();
        return rc;
    }
    const bool enlarging = width > source.Width || height > source.Height;
    // Same mode rule as 24-bit ResizeFrom, but mode 20 gets no bilinear path here.
    const int m = enlarging && (mode == 14 || mode == 15) ? 17 : mode;
    if (!FilteredResize(source.Pixels(), source.Width, source.Height, Pixels(), width, height, 3, FilterForMode(m))) {
        Free();
        return IS_ERR_ALLOC;
    }
    ops::CopyResizeAttributes(*this, source);
    return IS_OK;
}

unsigned CISImageEx::ResizeBilinear(unsigned width, unsigned height)
{
    if (IsEmpty() || width == 0 || height == 0)
        return IS_ERR_EMPTY;
    if (BitsPerPixel != 24 && BitsPerPixel != 32)
        return IS_ERR_DEPTH;
    // The same size is a no-op returning IS_OK.
    if (width == Width && height == Height)
        return IS_OK;
    CISImageEx tmp;
    if (unsigned rc = tmp.Create(width, height, BitsPerPixel))
        return rc;
    const bool ok = BitsPerPixel == 24 ? Bilinear<CDataRGB_UBYTE>(*this, tmp) : Bilinear<CDataRGBA_UBYTE>(*this, tmp);
    if (!ok)
        return IS_ERR_ALLOC;
    ops::CopyResizeAttributes(tmp, *this);
    // The full resolution is put back over the truncated one CopyResizeAttributes wrote.
    tmp.XResolution = XResolution;
    tmp.YResolution = YResolution;
    return TakeOver(tmp);
}

unsigned CISImageEx::ResizeBilinearFrom(const CISImageEx& source, unsigned width, unsigned height)
{
    if (source.IsEmpty() || width == 0 || height == 0)
        return IS_ERR_EMPTY;
    if (source.BitsPerPixel != 24)
        return IS_ERR_DEPTH;
    CISImageEx tmp;
    if (unsigned rc = tmp.Create(width, height, 24)) {
        // When source is this picture, a failure leaves it intact; otherwise this picture is
        // freed.
        if (&source != this)
            Free();
        return rc;
    }
    if (!Bilinear<CDataRGB_UBYTE>(source, tmp)) {
        if (&source != this)
            Free();
        return IS_ERR_ALLOC;
    }
    ops::CopyResizeAttributes(tmp, source);
    tmp.XResolution = source.XResolution;
    tmp.YResolution = source.YResolution;
    return TakeOver(tmp);
}

// Fits source inside maxWidth × maxHeight keeping its aspect: 400×300 into 200×200 gives 200×150;
// 300×600 gives h 400 > 200, so 100×200.
unsigned CISImageEx::FitBilinearFrom(const CISImageEx& source, unsigned maxWidth, unsigned maxHeight)
{
    if (source.IsEmpty() || source.Width == 0)
        return IS_ERR_EMPTY;
    const double r = double(source.Height) / double(source.Width);
    double w = maxWidth, h = std::trunc(double(maxWidth) * r);
    if (double(maxHeight) < h) {
        h = maxHeight;
        w = std::trunc(double(maxHeight) / r);
    }
    // A zero maximum, or a ratio that truncates a side to zero, gives IS_ERR_EMPTY.
    if (w <= 0 || h <= 0)
        return IS_ERR_EMPTY;
    return ResizeBilinearFrom(source, unsigned(w), unsigned(h));
}
