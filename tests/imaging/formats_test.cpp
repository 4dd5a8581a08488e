// File formats: write-then-read at every depth of every format, detection, reduced-size JPEG decoding,
// resolution in and out, EXIF auto-rotation, fixtures made by GraphicsMagick, and bad input.
#include "imaging/CISImageEx.h"
#include "formats_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <jpeglib.h>
#include <tiffio.h>

using namespace fmt_test;

namespace {

// Which test picture MakeSource builds. Smooth is 32 x 24; every other source is 13 x 7.
enum class Source { Rgb, Rgba, Indexed, Bits, Smooth };

void MakeSource(CISImageEx& p, Source s)
{
    switch (s) {
    case Source::Rgb: MakeRgb(p, 13, 7); break;
    case Source::Smooth: MakeSmooth(p, 32, 24); break;
    case Source::Indexed: MakeIndexed(p, 13, 7, 16); break;
    case Source::Bits: MakeBits(p, 13, 7); break;
    // The Rgb picture converted to 32 bits, with pixel i given alpha i * 2 (0 to 180 over the 91
    // pixels), so lost or shuffled alpha shows up.
    case Source::Rgba:
        MakeRgb(p, 13, 7);
        ASSERT_EQ(p.ConvertToRGBA(), IS_OK);
        for (unsigned i = 0; i < 13 * 7; ++i)
            p.Pixels()[i * 4 + 3] = uint8_t(i * 2);
        break;
    }
}

// Reads four bytes at `at` as a little-endian unsigned value, the byte order BMP uses for its
// header fields.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A JPEG with an EXIF APP1 segment holding `orientation` as its very first segment.
std::vector<uint8_t> JpegWithOrientation(const std::vector<uint8_t>& jpeg, int orientation)
{
    // Drop the JFIF APP0 segment our writer puts first.
    size_t rest = 2;
    // If APP0 follows the start of image, skip it. The rest starts at 2 (start marker) + 2 (APP0
    // marker) + a length that counts itself, i.e. 4 + length.
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        rest = 4 + (size_t(jpeg[4]) << 8 | jpeg[5]);
    // Header II, 42, directory at 8. One entry follows: tag 0x0112, type 3, count 1, value
    // `orientation`. Zero padding ends the block.
    const uint8_t tiff[] = {'I', 'I', 0x2A, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                            uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const size_t length = 2 + 6 + sizeof tiff;
    // The EXIF segment goes right after the start of image, ahead of everything the writer
    // produced.
    std::vector<uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), std::begin(tiff), std::end(tiff));
    // Appends the original stream from after its start marker, or from after the JFIF segment when
    // one was found.
    out.insert(out.end(), jpeg.begin() + long(rest), jpeg.end());
    return out;
}

} // namespace

// ---- Write, then read ---------------------------------------------------------------------------

struct RoundTrip {
    const char* file;
    int saveType;        // type code given to Save (27: by extension)
    Source source;
    int detected;        // FileType after Load with detection (LoadAsRGB off)
    unsigned depth;      // depth as read
    int tolerance;       // largest channel difference after the round trip
};

class ImagingFormatsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ImagingFormatsRoundTrip, WriteThenReadKeepsThePicture)
{
    const RoundTrip& c = GetParam();
    ScratchDir dir;
    CISImageEx source;
    MakeSource(source, c.source);
    const std::string path = dir / c.file;
    ASSERT_EQ(source.Save(path, c.saveType), IS_OK) << c.file;

    CISImageEx read;
    // LoadAsRGB off keeps the stored depth, so `detected` and `depth` can be checked.
    // MaxDifference brings both sides to 24-bit RGB on its own.
    read.LoadAsRGB = false;
    ASSERT_EQ(read.Load(path), IS_OK) << c.file;
    EXPECT_EQ(read.FileType, c.detected) << c.file;
    EXPECT_EQ(read.BitsPerPixel, c.depth) << c.file;
    EXPECT_EQ(read.Width, source.Width);
    EXPECT_EQ(read.Height, source.Height);
    EXPECT_LE(MaxDifference(read, source), c.tolerance) << c.file;
    // Alpha is compared only where the read kept it, i.e. the 32-bit reads of the Rgba source:
    // rgba.png, rgba.tif and rgba.tga.
    if (c.source == Source::Rgba && c.depth == 32)
        for (unsigned i = 0; i < 13 * 7; ++i)
            ASSERT_EQ(read.Pixels()[i * 4 + 3], uint8_t(i * 2)) << c.file;

    // With the default flags every picture ends as 24-bit RGB.
    CISImageEx rgb;
    ASSERT_EQ(rgb.Load(path), IS_OK);
    EXPECT_EQ(rgb.BitsPerPixel, 24u);
    // With default flags, an alpha PNG loaded as 24 bits is reported as plain PNG.
    EXPECT_EQ(rgb.FileType, c.detected == IS_FT_PNG_ALPHA ? IS_FT_PNG : c.detected); // alpha not wanted
}

// Tolerances are 12 for colour JPEG and 255 for grey JPEG, since its colour is gone. Lossless
// formats must match exactly. The WBMP case reads back 1-bit content as 8 bits.
INSTANTIATE_TEST_SUITE_P(
    ImagingFormats, ImagingFormatsRoundTrip,
    ::testing::Values(
        RoundTrip{"rgb.jpg", 27, Source::Smooth, IS_FT_JPEG, 24, 12},
        RoundTrip{"grey.jpg", IS_FT_JPEG_GRAY, Source::Smooth, IS_FT_JPEG_GRAY, 8, 255},
        RoundTrip{"rgb.png", 27, Source::Rgb, IS_FT_PNG, 24, 0},
        RoundTrip{"rgba.png", IS_FT_PNG_ALPHA, Source::Rgba, IS_FT_PNG_ALPHA, 32, 0},
        RoundTrip{"indexed.png", IS_FT_PNG8, Source::Indexed, IS_FT_PNG8, 8, 0},
        RoundTrip{"bits.png", IS_FT_PNG1, Source::Bits, IS_FT_PNG1, 1, 0},
        RoundTrip{"rgb.bmp", 27, Source::Rgb, IS_FT_BMP, 24, 0},
        RoundTrip{"indexed.bmp", IS_FT_BMP8, Source::Indexed, IS_FT_BMP8, 8, 0},
        RoundTrip{"bits.bmp", IS_FT_BMP1, Source::Bits, IS_FT_BMP1, 1, 0},
        RoundTrip{"rgb.tif", 27, Source::Rgb, IS_FT_TIFF, 24, 0},
        RoundTrip{"indexed.tif", IS_FT_TIFF8, Source::Indexed, IS_FT_TIFF8, 8, 0},
        RoundTrip{"rgba.tif", IS_FT_TIFF32, Source::Rgba, IS_FT_TIFF32, 32, 0},
        RoundTrip{"bits.tif", IS_FT_TIFF1, Source::Bits, IS_FT_TIFF1, 1, 0},
        RoundTrip{"indexed.gif", 27, Source::Indexed, IS_FT_GIF, 8, 0},
        RoundTrip{"rgb.pcx", 27, Source::Rgb, IS_FT_PCX, 24, 0},
        RoundTrip{"indexed.pcx", IS_FT_PCX8, Source::Indexed, IS_FT_PCX8, 8, 0},
        RoundTrip{"rgb.tga", 27, Source::Rgb, IS_FT_TGA, 24, 0},
        RoundTrip{"indexed.tga", IS_FT_TGA8, Source::Indexed, IS_FT_TGA8, 8, 0},
        RoundTrip{"rgba.tga", IS_FT_TGA32, Source::Rgba, IS_FT_TGA32, 32, 0},
        RoundTrip{"rgb.psd", 27, Source::Rgb, IS_FT_PSD, 24, 0},
        RoundTrip{"indexed.psd", IS_FT_PSD8, Source::Indexed, IS_FT_PSD8, 8, 0},
        RoundTrip{"bits.wbmp", 27, Source::Bits, IS_FT_WBMP, 8, 0}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
        // Parameter names may only hold letters, digits and underscores, so rgb.jpg becomes
        // rgb_jpg.
        std::string name = info.param.file;
        for (char& ch : name)
            if (ch == '.')
                ch = '_';
        return name;
    });

// ---- Detection ----------------------------------------------------------------------------------

TEST(ImagingFormats, ContentWinsOverExtensionAndUnknownContentFallsBack)
{
    ScratchDir dir;
    CISImageEx p, read;
    MakeRgb(p, 6, 4);
    ASSERT_EQ(p.Save(dir / "real.png"), IS_OK);
    // A PNG stored under a .JPG name. The bytes decide the type, not the extension.
    std::filesystem::rename(dir / "real.png", dir / "photo.JPG");
    ASSERT_EQ(read.Load(dir / "photo.JPG"), IS_OK);
    EXPECT_EQ(read.FileType, IS_FT_PNG);
    EXPECT_EQ(MaxDifference(read, p), 0);

    // WBMP has no signature: its extension decides.
    ASSERT_EQ(p.Save(dir / "two.wbmp"), IS_OK);
    EXPECT_EQ(read.DetectFileType(dir / "two.wbmp"), IS_FT_WBMP);

    WriteBytes(dir / "noise.xyz", {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(read.DetectFileType(dir / "noise.xyz"), IS_FT_UNKNOWN);
    // Unrecognised content and missing files both give IS_ERR_EMPTY. Only an empty path gives the
    // separate IS_ERR_EMPTY_PATH.
    EXPECT_EQ(read.Load(dir / "noise.xyz"), IS_ERR_EMPTY);
    EXPECT_EQ(read.DetectFileType(dir / "missing.png"), IS_FT_UNKNOWN);
    EXPECT_EQ(read.Load(dir / "missing.png"), IS_ERR_EMPTY);
    EXPECT_EQ(read.Load(std::string()), IS_ERR_EMPTY_PATH);
}

TEST(ImagingFormats, FileTypeFromExtensionTable)
{
    // Extensions match regardless of case. 27 is the result for an unknown extension, no
    // extension, a trailing dot, or a dot that appears only in a folder name.
    const std::pair<const char*, int> cases[] = {
        {"a.bmp", 2}, {"a.WBMP", 21}, {"a.wbm", 21}, {"a.tga", 14}, {"a.jpeg", 0}, {"a.JPG", 0}, {"a.tif", 10},
        {"a.tiff", 10}, {"a.pcx", 4}, {"a.gif", 26}, {"a.png", 6}, {"a.wmf", 17}, {"a.emf", 18}, {"a.psd", 19},
        {"a.xyz", 27}, {"noext", 27}, {"dir.png/file", 27}, {"a.", 27},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(CISImageEx::FileTypeFromExtension(std::string(path)), type) << path;
    EXPECT_EQ(CISImageEx::FileTypeFromExtension(std::u16string(u"Bild.Png")), 6);
}

TEST(ImagingFormats, RawFileNames)
{
    // Raw names match on the last extension, case ignored. A bare "nef" and a raw name followed by
    // .png are rejected.
    for (const char* name : {"a.NEF", "b.cr2", "c.dng", "d.x3f", "e.RW2", "f.srw"})
        EXPECT_TRUE(CISImageEx::IsRawFileName(std::string(name))) << name;
    for (const char* name : {"a.jpg", "nef", "a.nef.png", "a.tif"})
        EXPECT_FALSE(CISImageEx::IsRawFileName(std::string(name))) << name;
}

// ---- JPEG ---------------------------------------------------------------------------------------

TEST(ImagingFormats, JpegReductionFollowsTheTargetSize)
{
    struct Case { unsigned w, h, expectW, expectH; };
    // Target 160 x 100. 4000 x 3000 is read at an eighth, 500 x 375. For 1000 x 700 an eighth
    // gives 125 wide, under 160, so a quarter is used. For 300 x 200 a half gives 150 wide, so
    // full size is kept. 700 x 450 at a quarter is 175 x 112.5, expected as 113.
    const Case cases[] = {{4000, 3000, 500, 375}, {1000, 700, 250, 175}, {300, 200, 300, 200}, {700, 450, 175, 113}};
    ScratchDir dir;
    for (const Case& c : cases) {
        CISImageEx p;
        MakeSmooth(p, c.w, c.h);
        p.JpegQuality = 50;
        const std::string path = dir / (std::to_string(c.w) + ".jpg");
        ASSERT_EQ(p.Save(path), IS_OK);
        CISImageEx read;
        read.SetJpegTargetSize(160, 100);
        ASSERT_EQ(read.Load(path), IS_OK);
        EXPECT_EQ(read.Width, c.expectW) << c.w;
        EXPECT_EQ(read.Height, c.expectH) << c.w;
        // The full stored size stays available after a reduced decode.
        EXPECT_EQ(read.JpegFullWidth, int(c.w));
        EXPECT_EQ(read.JpegFullHeight, int(c.h));
    }
}

TEST(ImagingFormats, GreyJpegEndsAs24BitWithDefaultFlags)
{
    ScratchDir dir;
    CISImageEx p, read;
    MakeSmooth(p, 16, 8);
    ASSERT_EQ(p.Save(dir / "g.jpg", IS_FT_JPEG_GRAY), IS_OK);
    ASSERT_EQ(read.Load(dir / "g.jpg"), IS_OK);
    EXPECT_EQ(read.FileType, IS_FT_JPEG_GRAY);
    EXPECT_EQ(read.BitsPerPixel, 24u);
    // Any pixel of the 24-bit result must have three equal channels.
    const uint8_t* px = read.Row(4) + 5 * 3;
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);

    CISImageEx eight;
    // With LoadAsRGB off, the grey JPEG stays 8-bit with a full 256-entry palette.
    eight.LoadAsRGB = false;
    ASSERT_EQ(eight.Load(dir / "g.jpg"), IS_OK);
    EXPECT_EQ(eight.BitsPerPixel, 8u);
    EXPECT_EQ(eight.ColorsUsed, 256u);
    EXPECT_EQ(eight.Palette[200].Reserved, 200); // the grey JPEG palette repeats the index in every byte
}

TEST(ImagingFormats, AutoRotateTurnsColourJpegsByOrientation)
{
    ScratchDir dir;
    CISImageEx p;
    MakeSmooth(p, 40, 30);
    // A dark corner at top left that tells where the picture went.
    for (unsigned y = 0; y < 8; ++y)
        std::memset(p.Row(y), 0, 8 * 3);
    ASSERT_EQ(p.Save(dir / "plain.jpg"), IS_OK);
    const std::vector<uint8_t> jpeg = ReadBytes(dir / "plain.jpg");
    // Each case gives the expected size and a point 2 pixels inside the corner where the dark 8 x
    // 8 block should land. 3 moves it to bottom right; 6 swaps the sides and puts it top right; 8
    // puts it bottom left. Orientation 2 is expected to leave the picture as stored.
    struct Case { int orientation; unsigned w, h; unsigned darkX, darkY; };
    const Case cases[] = {{1, 40, 30, 2, 2}, {3, 40, 30, 37, 27}, {6, 30, 40, 27, 2}, {8, 30, 40, 2, 37}, {2, 40, 30, 2, 2}};
    for (const Case& c : cases) {
        const std::string path = dir / ("o" + std::to_string(c.orientation) + ".jpg");
        // Each file is the same JPEG with only the inserted EXIF orientation differing.
        WriteBytes(path, JpegWithOrientation(jpeg, c.orientation));
        CISImageEx read;
        read.AutoRotate = 1;
        ASSERT_EQ(read.Load(path), IS_OK) << c.orientation;
        EXPECT_EQ(read.Width, c.w) << c.orientation;
        EXPECT_EQ(read.Height, c.h) << c.orientation;
        // The red byte of the checked pixel must stay under 30, near black with room for JPEG
        // loss.
        EXPECT_LT(read.Row(c.darkY)[c.darkX * 3], 30) << c.orientation;
        CISImageEx upright;
        ASSERT_EQ(upright.Load(path), IS_OK);
        EXPECT_EQ(upright.Width, 40u) << "no rotation without AutoRotate";
    }
    // PNG pictures are never turned.
    ASSERT_EQ(p.Save(dir / "p.png"), IS_OK);
    CISImageEx png;
    png.AutoRotate = 1;
    // AutoRotate has no effect on a PNG.
    ASSERT_EQ(png.Load(dir / "p.png"), IS_OK);
    EXPECT_EQ(png.Width, 40u);
}

// ---- PNG alpha, resolution ----------------------------------------------------------------------

TEST(ImagingFormats, PngAlphaDroppedUnlessLoadAsRgba)
{
    ScratchDir dir;
    CISImageEx p;
    MakeSource(p, Source::Rgba);
    ASSERT_EQ(p.Save(dir / "a.png", IS_FT_PNG_ALPHA), IS_OK);
    CISImageEx plain, alpha;
    // Default flags drop the alpha channel, keep the stored colour values and report the type as
    // plain PNG.
    ASSERT_EQ(plain.Load(dir / "a.png"), IS_OK);
    EXPECT_EQ(plain.BitsPerPixel, 24u);
    EXPECT_EQ(plain.FileType, IS_FT_PNG);
    EXPECT_EQ(MaxDifference(plain, p), 0); // colour kept as stored, no blending
    alpha.LoadAsRGBA = true;
    ASSERT_EQ(alpha.Load(dir / "a.png"), IS_OK);
    EXPECT_EQ(alpha.BitsPerPixel, 32u);
    // Pixel 10 carries alpha 10 * 2 = 20 from MakeSource.
    EXPECT_EQ(alpha.Pixels()[10 * 4 + 3], 20);
}

TEST(ImagingFormats, SaveConvertsIntoACopyAndRefusesUnknownExtensions)
{
    ScratchDir dir;
    CISImageEx p, read;
    MakeSource(p, Source::Rgba);
    // Saving the 32-bit picture under .png writes 24 bits but leaves p itself at 32 bits.
    ASSERT_EQ(p.Save(dir / "out.png"), IS_OK);
    EXPECT_EQ(p.BitsPerPixel, 32u);
    read.LoadAsRGB = false;
    ASSERT_EQ(read.Load(dir / "out.png"), IS_OK);
    EXPECT_EQ(read.BitsPerPixel, 24u); // .png means colour type 2
    // An unknown extension is refused before any file is created. .emf is a known type but has no
    // writer.
    EXPECT_EQ(p.Save(dir / "out.xyz"), IS_ERR_EMPTY);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xyz"));
    EXPECT_EQ(p.Save(dir / "out.emf"), unsigned(IS_CODEC_UNSUPPORTED));
    // Only the finished file remains in the folder.
    size_t files = 0;
    // Only out.png counts, so neither refused save left a partly written file behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ImagingFormats, FailedSaveKeepsTheExistingFile)
{
    ScratchDir dir;
    CISImageEx p;
    MakeRgb(p, 5, 5);
    ASSERT_EQ(p.Save(dir / "keep.tif"), IS_OK);
    const auto before = ReadBytes(dir / "keep.tif");
    p.TiffCompression = 4; // CCITT group 4 cannot encode 24-bit pictures
    // The save over the existing file fails, and the file's bytes must be exactly as before.
    EXPECT_NE(p.Save(dir / "keep.tif"), IS_OK);
    EXPECT_EQ(ReadBytes(dir / "keep.tif"), before);
}

TEST(ImagingFormats, DensityWrittenPerFormat)
{
    ScratchDir dir;
    CISImageEx p;
    MakeRgb(p, 4, 4);
    // SetOutputDpi also sets OutputUnit to 2, the unit the JPEG and TIFF reads below report for
    // inches.
    p.SetOutputDpi(92);
    EXPECT_EQ(p.OutputUnit, 2);
    for (const char* f : {"d.jpg", "d.bmp", "d.png", "d.tif"})
        ASSERT_EQ(p.Save(dir / f), IS_OK) << f;

    // As stored, read with independent means.
    const auto jpg = ReadBytes(dir / "d.jpg"); // JFIF: unit at 13, X at 14, Y at 16
    // JFIF unit 1 means dots per inch, with 92 in both big-endian density fields.
    EXPECT_EQ(jpg[13], 1);
    EXPECT_EQ(jpg[14] << 8 | jpg[15], 92);
    EXPECT_EQ(jpg[16] << 8 | jpg[17], 92);
    const auto bmp = ReadBytes(dir / "d.bmp");
    // The BMP header holds pixels per metre at offsets 38 and 42: 92 / 0.0254 = 3622.05, stored as
    // 3622.
    EXPECT_EQ(Le32(bmp, 38), 3622u);
    EXPECT_EQ(Le32(bmp, 42), 3622u);
    TIFF* tif = TIFFOpen((dir / "d.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    float xres = 0;
    uint16_t unit = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(tif);
    EXPECT_FLOAT_EQ(xres, 92.0f);
    EXPECT_EQ(unit, RESUNIT_INCH);

    // As read back by the container.
    struct Case { const char* file; double x; int unit; double outX; };
    // Per-metre formats come back in unit 3: 3622 per metre is 36.22 per centimetre, and the
    // output value is the whole number 36.
    const Case cases[] = {{"d.jpg", 92, 2, 92}, {"d.bmp", 36.22, 3, 36}, {"d.png", 36.22, 3, 36}, {"d.tif", 92, 2, 92}};
    for (const Case& c : cases) {
        CISImageEx read;
        ASSERT_EQ(read.Load(dir / c.file), IS_OK);
        EXPECT_NEAR(read.XResolution, c.x, 1e-9) << c.file;
        EXPECT_EQ(read.ResolutionUnit, c.unit) << c.file;
        EXPECT_EQ(read.OutputXDpi, c.outX) << c.file;
        EXPECT_EQ(read.OutputUnit, c.unit) << c.file;
    }
    // Formats without a stored density read as 300 without unit.
    ASSERT_EQ(p.Save(dir / "d.tga"), IS_OK);
    CISImageEx tga;
    ASSERT_EQ(tga.Load(dir / "d.tga"), IS_OK);
    // TGA stores no density, so the defaults apply.
    EXPECT_EQ(tga.XResolution, 300.0);
    EXPECT_EQ(tga.ResolutionUnit, 1);
}

TEST(ImagingFormats, PngResolutionIsCarriedAsWholeNumbers)
{
    ScratchDir dir;
    CISImageEx p, read, again;
    MakeRgb(p, 4, 4);
    // 28.35 per centimetre is stored as 2835 per metre and reads back exactly. The output value is
    // cut to 28, so the second save stores 2800.
    p.OutputXDpi = p.OutputYDpi = 28.35;
    p.OutputUnit = 3;
    ASSERT_EQ(p.Save(dir / "a.png"), IS_OK);
    ASSERT_EQ(read.Load(dir / "a.png"), IS_OK);
    EXPECT_NEAR(read.XResolution, 28.35, 1e-9);
    EXPECT_EQ(read.ResolutionUnit, 3);
    EXPECT_EQ(read.OutputXDpi, 28.0);
    ASSERT_EQ(read.Save(dir / "b.png"), IS_OK);
    ASSERT_EQ(again.Load(dir / "b.png"), IS_OK);
    EXPECT_NEAR(again.XResolution, 28.0, 1e-9); // 2800 pixels per metre
}

// ---- TIFF ---------------------------------------------------------------------------------------

TEST(ImagingFormats, FaxResolutionTiffIsStretchedToSquarePixels)
{
    ScratchDir dir;
    CISImageEx p, read;
    // An 8-bit grey picture at 204 x 98 dpi, saved as .tif. Reading stretches the height by 204 /
    // 98: 1100 x 204 / 98 = 2289.8, expected as 2289.
    ASSERT_EQ(p.Create(1728, 1100, 8), IS_OK);
    for (unsigned i = 0; i < 256; ++i)
        p.Palette[i] = CISPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    std::memset(p.Pixels(), 200, p.BufferBytes());
    p.OutputXDpi = 204;
    p.OutputYDpi = 98;
    p.OutputUnit = 2;
    ASSERT_EQ(p.Save(dir / "fax.tif"), IS_OK); // 24-bit TIFF
    ASSERT_EQ(read.Load(dir / "fax.tif"), IS_OK);
    EXPECT_EQ(read.Width, 1728u);
    EXPECT_EQ(read.Height, 2289u);
    EXPECT_EQ(read.FileType, IS_FT_TIFF);
}

TEST(ImagingFormats, TiffPages)
{
    ScratchDir dir;
    const std::string path = dir / "pages.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // Two pages, 4 and then 7 wide, filled with 100 and 150. TIFFWriteDirectory closes each page,
    // so the next fields start a new one.
    for (unsigned page = 0; page < 2; ++page) {
        const unsigned w = 4 + page * 3, h = 3;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        std::vector<uint8_t> row(w, uint8_t(100 + page * 50));
        for (unsigned y = 0; y < h; ++y)
            TIFFWriteScanline(tif, row.data(), y, 0);
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    CISImageEx read;
    // The third argument selects a zero-based page, so 1 is the second, 7-wide page.
    ASSERT_EQ(read.Load(path, IS_FT_UNKNOWN, 1), IS_OK);
    EXPECT_EQ(read.Width, 7u);
    EXPECT_EQ(read.TiffPage, 1);
    EXPECT_EQ(read.Pixels()[0], 150);
    // A page past the end gives IS_CODEC_TIFF_PAGE and leaves the picture empty.
    EXPECT_EQ(read.Load(path, IS_FT_TIFF8, 5), unsigned(IS_CODEC_TIFF_PAGE));
    EXPECT_TRUE(read.IsEmpty());
}

// ---- Fixtures made by GraphicsMagick ------------------------------------------------------------

TEST(ImagingFormats, ReadsFilesMadeByGraphicsMagick)
{
    const std::string gm = FindGm();
    // Without gm the test is skipped, not failed.
    if (gm.empty())
        GTEST_SKIP() << "GraphicsMagick's gm is not on PATH; install the graphicsmagick package";
    ScratchDir dir;
    CISImageEx p;
    MakeRgb(p, 13, 7);
    WritePpm(p, dir / "src.ppm");
    struct Case { const char* out; std::vector<std::string> options; int type; int tolerance; };
    const Case cases[] = {
        {"PNG24:a.png", {}, IS_FT_PNG, 0},
        {"BMP3:a.bmp", {}, IS_FT_BMP, 0},
        {"TIFF:a.tif", {}, IS_FT_TIFF, 0},
        {"TIFF:lzw.tif", {"-compress", "LZW"}, IS_FT_TIFF, 0},
        {"PCX:a.pcx", {}, IS_FT_PCX, 0},
        {"TGA:a.tga", {}, IS_FT_TGA, 0},
        {"GIF:a.gif", {}, IS_FT_GIF, 0},
        {"JPEG:a.jpg", {"-quality", "98"}, IS_FT_JPEG, 24},
        {"PNG8:p.png", {}, IS_FT_PNG8, 0},
    };
    for (const Case& c : cases) {
        std::string out = c.out;
        // Each `out` uses gm's FORMAT:file form. The file part is moved into the scratch folder,
        // and the prefix, colon included, is put back in front.
        const size_t colon = out.find(':');
        const std::string file = dir / out.substr(colon + 1);
        std::vector<std::string> args = {gm, "convert", dir / "src.ppm"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(out.substr(0, colon + 1) + file);
        ASSERT_EQ(RunProgram(args), 0) << c.out;
        CISImageEx read;
        ASSERT_EQ(read.Load(file), IS_OK) << c.out;
        EXPECT_EQ(read.FileType, c.type) << c.out;
        // Lossless fixtures must match the source exactly. JPEG at quality 98 may differ by up to
        // 24.
        EXPECT_LE(MaxDifference(read, p), c.tolerance) << c.out;
    }
    // A CMYK JPEG (Adobe convention) reads as gm itself reads it.
    ASSERT_EQ(RunProgram({gm, "convert", dir / "src.ppm", "-colorspace", "CMYK", "-quality", "100",
                          "JPEG:" + (dir / "cmyk.jpg")}), 0);
    ASSERT_EQ(RunProgram({gm, "convert", dir / "cmyk.jpg", "-colorspace", "RGB", "PPM:" + (dir / "cmyk.ppm")}), 0);
    CISImageEx cmyk, cmykByGm;
    ASSERT_EQ(cmyk.Load(dir / "cmyk.jpg"), IS_OK);
    // PPM loading fails as unknown content. gm's RGB rendering is taken instead from the file's
    // last 13 x 7 x 3 bytes, which skips the header whatever its length.
    ASSERT_EQ(cmykByGm.Load(dir / "cmyk.ppm", IS_FT_UNKNOWN), IS_ERR_EMPTY); // PPM is not a format of ours
    {
        const auto ppm = ReadBytes(dir / "cmyk.ppm");
        const size_t header = ppm.size() - size_t(13) * 7 * 3;
        ASSERT_EQ(cmykByGm.FromRGB(ppm.data() + header, 13, 7), IS_OK);
    }
    EXPECT_EQ(cmyk.FileType, IS_FT_JPEG);
    // The CMYK JPEG must decode within 2 of gm's own conversion.
    EXPECT_LE(MaxDifference(cmyk, cmykByGm), 2);

    // Photo CD (read only): gm writes the base resolution, 768 x 512.
    ASSERT_EQ(RunProgram({gm, "convert", dir / "src.ppm", "PCD:" + (dir / "a.pcd")}), 0);
    CISImageEx pcd;
    ASSERT_EQ(pcd.Load(dir / "a.pcd"), IS_OK);
    EXPECT_EQ(pcd.FileType, IS_FT_PCD);
    EXPECT_EQ(pcd.Width, 768u);
    EXPECT_EQ(pcd.Height, 512u);
    // PCD can be read but not written.
    EXPECT_EQ(pcd.Save(dir / "b.pcd", IS_FT_PCD), unsigned(IS_CODEC_UNSUPPORTED));

    // A greyscale 1-bit TIFF fax from gm: entry 0 white, entry 1 black.
    ASSERT_EQ(RunProgram({gm, "convert", dir / "src.ppm", "-monochrome", "-compress", "Group4", "TIFF:" + (dir / "fax.tif")}), 0);
    CISImageEx bits;
    bits.LoadAsRGB = false;
    ASSERT_EQ(bits.Load(dir / "fax.tif"), IS_OK);
    EXPECT_EQ(bits.FileType, IS_FT_TIFF1);
    EXPECT_EQ(bits.BitsPerPixel, 1u);
    // gm's fax palette is the reverse of MakeBits', with entry 0 white, and the reader keeps it.
    EXPECT_EQ(bits.Palette[0].Red, 255);
    EXPECT_EQ(bits.Palette[1].Red, 0);
}

// ---- Paths --------------------------------------------------------------------------------------

TEST(ImagingFormats, NonAsciiPaths)
{
    ScratchDir dir;
    // Folder and file names with non-ASCII characters exercise the UTF-8 and UTF-16 overloads.
    std::filesystem::create_directories(dir.path() / "Größe 日本");
    const std::string utf8 = dir / "Größe 日本/bild ü.png";
    CISImageEx p, read;
    MakeRgb(p, 5, 4);
    ASSERT_EQ(p.Save(utf8), IS_OK);
    std::u16string u16;
    for (char16_t c : std::u16string(u"/Größe 日本/bild ü.png"))
        u16 += c;
    const std::string base = dir.path().string();
    // Widens the scratch path one byte per unit and joins it with the UTF-16 tail.
    const std::u16string full = std::u16string(base.begin(), base.end()) + u16;
    ASSERT_EQ(read.Load(full), IS_OK);
    // SourcePath keeps the UTF-16 path as given.
    EXPECT_EQ(read.SourcePath, full);
    EXPECT_EQ(MaxDifference(read, p), 0);
    // Drops the four units of .png and saves as .tif under the same non-ASCII name. The result is
    // then checked with the UTF-8 spelling.
    ASSERT_EQ(read.Save(std::u16string(full.begin(), full.end() - 4) + u".tif"), IS_OK);
    EXPECT_TRUE(std::filesystem::exists(dir / "Größe 日本/bild ü.tif"));
}

// ---- Bad input ----------------------------------------------------------------------------------

TEST(ImagingFormats, TruncatedAndCorruptFilesGiveCodes)
{
    ScratchDir dir;
    CISImageEx p;
    MakeSmooth(p, 64, 48);
    for (const char* f : {"t.jpg", "t.png", "t.tif", "t.gif", "t.bmp", "t.pcx", "t.tga", "t.psd"}) {
        const std::string path = dir / f;
        ASSERT_EQ(p.Save(path), IS_OK) << f;
        const auto bytes = ReadBytes(path);
        // Cuts at 0 bytes, 8 bytes, a third and a half of the file. Every cut must fail and leave
        // the picture empty.
        for (size_t keep : {size_t(0), size_t(8), bytes.size() / 3, bytes.size() / 2}) {
            const std::string cut = dir / (std::to_string(keep) + f);
            WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(keep)));
            CISImageEx read;
            const unsigned rc = read.Load(cut);
            EXPECT_NE(rc, IS_OK) << f << " cut at " << keep;
            EXPECT_TRUE(read.IsEmpty());
            // SourcePath stays empty exactly when the result is IS_ERR_EMPTY, and is set for any
            // other error.
            EXPECT_EQ(read.SourcePath.empty(), rc == IS_ERR_EMPTY) << f << " " << keep;
        }
        // Every byte after the header flipped: whatever the decoder makes of it, it returns.
        auto noisy = bytes;
        // From offset 40 on, each seventh byte is XORed with 0x5A: bytes 40, 47, 54 and so on.
        for (size_t i = 40; i < noisy.size(); i += 7)
            noisy[i] ^= 0x5A;
        WriteBytes(dir / (std::string("noisy") + f), noisy);
        CISImageEx read;
        const unsigned rc = read.Load(dir / (std::string("noisy") + f));
        // The load may succeed or fail, but the picture holds pixels only on success.
        EXPECT_EQ(read.IsEmpty(), rc != IS_OK) << f;
    }
}

TEST(ImagingFormats, HugeAnnouncedSizesAreRefusedBeforeAllocating)
{
    ScratchDir dir;
    CISImageEx p;
    MakeSmooth(p, 16, 16);
    ASSERT_EQ(p.Save(dir / "s.jpg"), IS_OK);
    ASSERT_EQ(p.Save(dir / "s.png"), IS_OK);
    // JPEG SOF0 height and width set to 65000 x 65000 (4.2 gigapixels).
    auto jpg = ReadBytes(dir / "s.jpg");
    // Finds the SOF0 marker. Height sits 5 bytes after it and width 7 bytes after it, each
    // big-endian, and 0xFD 0xE8 is 65000.
    for (size_t i = 0; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            jpg[i + 5] = jpg[i + 7] = 0xFD;
            jpg[i + 6] = jpg[i + 8] = 0xE8;
            break;
        }
    WriteBytes(dir / "huge.jpg", jpg);
    CISImageEx read;
    EXPECT_EQ(read.Load(dir / "huge.jpg"), IS_ERR_ALLOC);
    // The same within the limit of a smaller configured maximum.
    const uint64_t saved = CISImageEx::MaxPixels();
    CISImageEx::SetMaxPixels(200);
    // 16 x 16 = 256 pixels exceeds the limit of 200, so both the PNG and the JPEG are refused.
    EXPECT_EQ(read.Load(dir / "s.png"), IS_ERR_ALLOC);
    EXPECT_EQ(read.Load(dir / "s.jpg"), IS_ERR_ALLOC);
    CISImageEx::SetMaxPixels(saved);
    EXPECT_EQ(read.Load(dir / "s.jpg"), IS_OK);
}

TEST(ImagingFormats, EnhancedMetafilesGiveACodecCode)
{
    ScratchDir dir;
    std::vector<uint8_t> emf(128, 0);
    // Record type 1 and the " EMF" signature at offset 40 make up the enhanced metafile header.
    emf[0] = 1;
    std::memcpy(emf.data() + 40, " EMF", 4);
    WriteBytes(dir / "a.emf", emf);
    CISImageEx read;
    EXPECT_EQ(read.DetectFileType(dir / "a.emf"), IS_FT_EMF);
    // Detection succeeds and FileType is set, but the load returns IS_CODEC_UNSUPPORTED with no
    // pixels.
    EXPECT_EQ(read.Load(dir / "a.emf"), unsigned(IS_CODEC_UNSUPPORTED));
    EXPECT_EQ(read.FileType, IS_FT_EMF);
    EXPECT_TRUE(read.IsEmpty());
}

// ---- Writer options -----------------------------------------------------------------------------

TEST(ImagingFormats, WriterOptionsKeepThePicture)
{
    ScratchDir dir;
    struct Case { const char* file; int type; unsigned tiffCompression; uint8_t bmpRle; uint8_t jpegFlag; int tolerance; };
    // TIFF compression codes are 5 LZW, 8 Deflate, 32773 PackBits and 4 CCITT group 4. The BMP
    // case turns on RLE and the JPEG case sets JpegWriteFlag.
    const Case cases[] = {
        {"lzw.tif", IS_FT_TIFF, 5, 0, 0, 0},        {"deflate.tif", IS_FT_TIFF, 8, 0, 0, 0},
        {"packbits.tif", IS_FT_TIFF8, 32773, 0, 0, 0}, {"g4.tif", IS_FT_TIFF1, 4, 0, 0, 0},
        {"rle.bmp", IS_FT_BMP8, 1, 1, 0, 0},         {"optimised.jpg", IS_FT_JPEG, 1, 0, 1, 12},
    };
    for (const Case& c : cases) {
        CISImageEx p, read;
        // Each type gets a picture it can hold. Group 4 gets a 1-bit picture, PackBits TIFF and
        // RLE BMP get 5-colour indexed, and the rest get smooth colour.
        if (c.type == IS_FT_TIFF1)
            MakeBits(p, 29, 9);
        else if (c.type == IS_FT_TIFF8 || c.type == IS_FT_BMP8)
            MakeIndexed(p, 29, 9, 5);
        else
            MakeSmooth(p, 29, 9);
        p.TiffCompression = c.tiffCompression;
        p.BmpRle = c.bmpRle;
        p.JpegWriteFlag = c.jpegFlag;
        ASSERT_EQ(p.Save(dir / c.file, c.type), IS_OK) << c.file;
        read.LoadAsRGB = false;
        ASSERT_EQ(read.Load(dir / c.file), IS_OK) << c.file;
        EXPECT_EQ(read.FileType, c.type) << c.file;
        EXPECT_LE(MaxDifference(read, p), c.tolerance) << c.file;
    }
    // The RLE option makes a smaller file of a picture of long runs (20 colours, one a row).
    CISImageEx flat;
    MakeIndexed(flat, 64, 64, 20);
    // Each row is one colour index, y mod 20, so every row is a single run.
    for (unsigned y = 0; y < 64; ++y)
        std::memset(flat.Row(y), int(y % 20), 64);
    ASSERT_EQ(flat.Save(dir / "plain.bmp", IS_FT_BMP8), IS_OK);
    flat.BmpRle = 1;
    ASSERT_EQ(flat.Save(dir / "packed.bmp", IS_FT_BMP8), IS_OK);
    EXPECT_LT(std::filesystem::file_size(dir / "packed.bmp"), std::filesystem::file_size(dir / "plain.bmp"));
}

TEST(ImagingFormats, WbmpSplitsAtTheThreshold)
{
    ScratchDir dir;
    CISImageEx grey, read;
    ASSERT_EQ(grey.Create(4, 1, 24), IS_OK);
    const uint8_t levels[] = {10, 127, 128, 250};
    for (unsigned x = 0; x < 4; ++x)
        std::memset(grey.Pixels() + x * 3, levels[x], 3);
    // Saved with the default threshold, 10 and 127 come back black and 128 and 250 white, so the
    // split lies between 127 and 128.
    ASSERT_EQ(grey.Save(dir / "a.wbmp"), IS_OK);
    ASSERT_EQ(read.Load(dir / "a.wbmp"), IS_OK);
    const uint8_t expected[] = {0, 0, 255, 255};
    for (unsigned x = 0; x < 4; ++x)
        EXPECT_EQ(read.Pixels()[x * 3], expected[x]) << x;
    // With the threshold at 200, 128 falls to black while 250 stays white.
    grey.WbmpThreshold = 200;
    ASSERT_EQ(grey.Save(dir / "b.wbmp"), IS_OK);
    ASSERT_EQ(read.Load(dir / "b.wbmp"), IS_OK);
    EXPECT_EQ(read.Pixels()[2 * 3], 0);
    EXPECT_EQ(read.Pixels()[3 * 3], 255);
}

TEST(ImagingFormats, WindowsMetafileIsRendered)
{
    // A placeable metafile, 200 x 100 twips: window origin and extent, a red brush, one rectangle.
    const std::vector<uint8_t> wmf = {
        0xd7, 0xcd, 0xc6, 0x9a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc8, 0x00, 0x64, 0x00, 0xa0, 0x05, 0x00,
        0x00, 0x00, 0x00, 0x1d, 0x52, 0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x28, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x0b, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05,
        0x00, 0x00, 0x00, 0x0c, 0x02, 0x64, 0x00, 0xc8, 0x00, 0x07, 0x00, 0x00, 0x00, 0xfc, 0x02, 0x00, 0x00,
        0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x2d, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00,
        0x00, 0x1b, 0x04, 0x50, 0x00, 0xb4, 0x00, 0x14, 0x00, 0x14, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
    ScratchDir dir;
    WriteBytes(dir / "a.wmf", wmf);
    CISImageEx read;
    // Detected from content as a Windows metafile, then rendered to a 24-bit picture.
    EXPECT_EQ(read.DetectFileType(dir / "a.wmf"), IS_FT_WMF);
    ASSERT_EQ(read.Load(dir / "a.wmf"), IS_OK);
    EXPECT_EQ(read.FileType, IS_FT_WMF);
    EXPECT_EQ(read.BitsPerPixel, 24u);
    EXPECT_EQ(read.Width, 2 * read.Height); // the metafile's 2:1 frame
    EXPECT_EQ(read.Save(dir / "b.wmf"), unsigned(IS_CODEC_UNSUPPORTED)); // no metafile writer here
}
