#include "imaging/raw/RawDecoder.h"
#include "imaging/CISImageEx.h"
#include "imaging/codecs/PathText.h"
#include "imaging/io/RegularFile.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

std::mutex g_decoderLock;

// LibRaw with access to the decoder's gamma curve builder and its Fuji layout width.
class CRawProcessor : public LibRaw {
public:
    void BuildGammaCurve(double power, double slope, int mode, int whitePoint)
    {
        gamma_curve(power, slope, mode, whitePoint);
    }
    unsigned FujiWidth() const { return libraw_internal_data.internal_output_params.fuji_width; }
};

void SetOptions(libraw_output_params_t& p)
{
    p.use_camera_wb = 1;
    p.use_auto_wb = 0;
    p.half_size = 0;
    p.four_color_rgb = 0;
    p.highlight = 0;
    p.output_color = 1;
    p.output_bps = 16;
}

// The decoder keeps the orientation either as a code (bits: 4 exchange, 2 reverse rows, 1 reverse
// columns) or, for some loaders, as degrees.
int NormaliseFlip(int flip)
{
    switch ((flip + 3600) % 360) {
    case 270: return 5;
    case 180: return 3;
    case 90: return 6;
    default: return flip;
    }
}

std::unique_ptr<CRawProcessor> OpenRaw(const std::string& path)
{
    std::unique_ptr<CRawProcessor> raw(new (std::nothrow) CRawProcessor());
    if (!raw)
        return nullptr;
    SetOptions(raw->imgdata.params);
    // LibRaw opens files by name: it is given the name of the descriptor checked to be a regular file,
    // which its own open reaches before this one is closed.
    CUniqueFd fd;
    if (CStatus s = OpenRegularFile(path, fd); !s) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return nullptr;
    }
    if (raw->open_file(LibraryPathOf(fd, path).c_str()) != LIBRAW_SUCCESS)
        return nullptr; // not a RAW file the decoder supports; the destructor releases everything
    raw->imgdata.sizes.flip = NormaliseFlip(raw->imgdata.sizes.flip);
    return raw;
}

} // namespace

CRawBuffer DecodeRaw(const std::string& path, int& width, int& height)
{
    std::lock_guard<std::mutex> lock(g_decoderLock);
    try {
        std::unique_ptr<CRawProcessor> raw = OpenRaw(path);
        if (!raw)
            return nullptr;
        const libraw_image_sizes_t& s = raw->imgdata.sizes;
        if (uint64_t(s.raw_width) * s.raw_height == 0 ||
            uint64_t(s.raw_width) * s.raw_height > CISImageEx::MaxPixels())
            return nullptr;
        if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
            return nullptr;
        const int flip = NormaliseFlip(s.flip);
        const int iw = s.iwidth, ih = s.iheight;
        const auto* image = raw->imgdata.image;
        if (!image || iw <= 0 || ih <= 0)
            return nullptr;
        const int colours = std::clamp(int(raw->imgdata.idata.colors), 1, 3);

        // White level: per channel, walk the histogram (16-bit values >> 3) down from the top until more
        // than 1 % of the pixels lie above; the brightest such bin over the channels.
        std::vector<int> histogram(size_t(4) * 0x2000, 0);
        const size_t pixels = size_t(iw) * size_t(ih);
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < colours; ++c)
                ++histogram[size_t(c) * 0x2000 + (image[i][c] >> 3)];
        const libraw_output_params_t& p = raw->imgdata.params;
        int white = 0x2000;
        if (!((p.highlight & ~2) || p.no_auto_bright)) {
            int perc = int(double(iw) * double(ih) * p.auto_bright_thr);
            if (raw->FujiWidth())
                perc /= 2;
            white = 0;
            for (int c = 0; c < colours; ++c) {
                int val = 0x2000, total = 0;
                while (--val > 32)
                    if ((total += histogram[size_t(c) * 0x2000 + size_t(val)]) > perc)
                        break;
                white = std::max(white, val);
            }
        }
        raw->BuildGammaCurve(p.gamm[0], p.gamm[1], 2, int((white << 3) / p.bright));
        const unsigned short* curve = raw->imgdata.color.curve;

        const int ow = (flip & 4) ? ih : iw, oh = (flip & 4) ? iw : ih;
        CRawBuffer out(static_cast<uint8_t*>(std::malloc(size_t(ow) * size_t(oh) * 3)));
        if (!out)
            return nullptr;
        uint8_t* d = out.get();
        for (int row = 0; row < oh; ++row)
            for (int col = 0; col < ow; ++col, d += 3) {
                int r = row, c = col;
                if (flip & 4)
                    std::swap(r, c);
                if (flip & 2)
                    r = ih - 1 - r;
                if (flip & 1)
                    c = iw - 1 - c;
                const unsigned short* px = image[size_t(r) * size_t(iw) + size_t(c)];
                for (int k = 0; k < 3; ++k)
                    d[k] = uint8_t(curve[px[k < colours ? k : 0]] >> 8);
            }
        width = ow;
        height = oh;
        return out;
    } catch (const std::exception&) {
        return nullptr; // allocation failures inside the decoder; RAII released the rest
    }
}

int ExtractRawThumbnail(const std::string& path, const std::string& outputPath)
{
    std::lock_guard<std::mutex> lock(g_decoderLock);
    try {
        std::unique_ptr<CRawProcessor> raw = OpenRaw(path);
        if (!raw)
            return 0;
        if (raw->imgdata.thumbnail.tlength == 0 || raw->unpack_thumb() != LIBRAW_SUCCESS)
            return 0;
        if (raw->imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG)
            return 0; // bitmap previews are not written
        // LibRaw's JPEG preview writer adds an EXIF block with the camera orientation when the preview
        // has none of its own.
        return raw->dcraw_thumb_writer(outputPath.c_str()) == LIBRAW_SUCCESS ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

unsigned DecodeRawInto(const std::u16string& path, CISImageEx& picture)
{
    picture.Free();
    int w = 0, h = 0;
    CRawBuffer pixels = DecodeRaw(PathToUtf8(path), w, h);
    if (!pixels)
        return IS_CODEC_DECODE;
    if (unsigned rc = picture.Create(unsigned(w), unsigned(h), 24))
        return rc;
    std::memcpy(picture.Pixels(), pixels.get(), picture.BufferBytes());
    return IS_OK;
}
