// Camera RAW: a small DNG made here with libtiff (a 16-bit Bayer picture with camera orientation plus an
// embedded JPEG preview) is decoded by LibRaw and yields its preview.
#include "imaging/CISImageEx.h"
#include "imaging/raw/RawDecoder.h"
#include "imaging/exif/JpegOrientation.h"
#include "formats_support.h"
#include "support/DngWriter.h"

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace fmt_test;

namespace {

constexpr unsigned kSensorW = 64, kSensorH = 48;
using dng_fixture::WriteDng;

std::vector<uint8_t> PreviewJpeg(const ScratchDir& dir, unsigned w, unsigned h)
{
    CISImageEx preview;
    MakeSmooth(preview, w, h);
    for (unsigned y = 0; y < 6; ++y) // dark top-left corner
        for (unsigned x = 0; x < 6; ++x)
            preview.Row(y)[x * 3] = preview.Row(y)[x * 3 + 1] = preview.Row(y)[x * 3 + 2] = 0;
    EXPECT_EQ(preview.Save(dir / "preview.jpg"), IS_OK);
    return ReadBytes(dir / "preview.jpg");
}

} // namespace

TEST(ImagingRaw, DecodesADngUprightBySensorOrientation)
{
    ScratchDir dir;
    struct Case { int orientation; int w, h; };
    for (const Case& c : {Case{1, int(kSensorW), int(kSensorH)}, Case{6, int(kSensorH), int(kSensorW)},
                          Case{3, int(kSensorW), int(kSensorH)}}) {
        const std::string path = dir / ("o" + std::to_string(c.orientation) + ".dng");
        ASSERT_TRUE(WriteDng(path, c.orientation, {}, 0, 0));
        int w = -1, h = -1;
        CRawBuffer pixels = DecodeRaw(path, w, h);
        ASSERT_TRUE(pixels) << c.orientation;
        EXPECT_EQ(w, c.w) << c.orientation;
        EXPECT_EQ(h, c.h) << c.orientation;
        // Not black, not saturated: the white level came from the histogram.
        uint64_t sum = 0;
        for (int i = 0; i < w * h * 3; ++i)
            sum += pixels[size_t(i)];
        const double mean = double(sum) / (w * h * 3);
        EXPECT_GT(mean, 20.0);
        EXPECT_LT(mean, 250.0);

        CISImageEx picture;
        ASSERT_EQ(DecodeRawInto(std::u16string(path.begin(), path.end()), picture), IS_OK);
        EXPECT_EQ(int(picture.Width), c.w);
        EXPECT_EQ(picture.BitsPerPixel, 24u);
    }
}

TEST(ImagingRaw, EmbeddedJpegPreviewIsExtractedWithTheCameraOrientation)
{
    ScratchDir dir;
    const auto jpeg = PreviewJpeg(dir, 40, 30);
    const std::string path = dir / "a.DNG";
    ASSERT_TRUE(WriteDng(path, 6, jpeg, 40, 30));
    ASSERT_EQ(ExtractRawThumbnail(path, dir / "thumb.jpg"), 1);
    // The preview had no EXIF block: one was added with orientation 6.
    CJpegOrientation orientation;
    EXPECT_EQ(orientation.GetOrientation(dir / "thumb.jpg"), 6);

    CISImageEx thumb;
    ASSERT_EQ(thumb.LoadRawThumbnail(path), IS_OK);
    EXPECT_EQ(thumb.Width, 40u);
    EXPECT_EQ(thumb.Height, 30u);
    CISImageEx turned;
    turned.AutoRotate = 1;
    ASSERT_EQ(turned.LoadRawThumbnail(path), IS_OK);
    EXPECT_EQ(turned.Width, 30u);
    EXPECT_EQ(turned.Height, 40u);
    EXPECT_LT(turned.Row(2)[27 * 3], 40); // the dark corner went to the top right
}

TEST(ImagingRaw, FilesThatAreNotRawGiveNothing)
{
    ScratchDir dir;
    const auto jpeg = PreviewJpeg(dir, 16, 16);
    WriteBytes(dir / "fake.nef", jpeg);
    int w = -1, h = -1;
    EXPECT_FALSE(DecodeRaw(dir / "fake.nef", w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(ExtractRawThumbnail(dir / "fake.nef", dir / "out.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.jpg"));
    EXPECT_FALSE(DecodeRaw(dir / "missing.nef", w, h));
    EXPECT_EQ(ExtractRawThumbnail(dir / "missing.nef", dir / "out.jpg"), 0);

    CISImageEx thumb;
    EXPECT_EQ(thumb.LoadRawThumbnail(dir / "preview.jpg"), IS_ERR_NO_RAW_THUMB); // not a RAW name
    EXPECT_EQ(thumb.LoadRawThumbnail(dir / "fake.nef"), IS_ERR_NO_RAW_THUMB);
    // A DNG without a preview.
    ASSERT_TRUE(WriteDng(dir / "bare.dng", 1, {}, 0, 0));
    EXPECT_EQ(ExtractRawThumbnail(dir / "bare.dng", dir / "out.jpg"), 0);
}
