// The alpha plane beside the colour: split, follow a resize, join and lay on white; on a hand-made 8 x 8
// PNG with a transparent border, written and read back by the real PNG codec.
#include "imaging/alpha/AlphaPlane.h"
#include "formats_support.h"

#include <gtest/gtest.h>

using namespace fmt_test;

namespace {

// 8 x 8 RGBA: a one-pixel transparent border (colour left black, as many tools leave it) around an
// opaque 6 x 6 square of (200, 40, 10), whose centre pixel is half transparent.
void MakeBordered(CISImageEx& p)
{
    ASSERT_EQ(p.Create(8, 8, 32), IS_OK);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            uint8_t* px = p.Row(y) + 4 * x;
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            px[0] = border ? 0 : 200;
            px[1] = border ? 0 : 40;
            px[2] = border ? 0 : 10;
            px[3] = border ? 0 : (x == 3 && y == 3) ? 128 : 255;
        }
}

} // namespace

TEST(ImagingAlpha, TransparentBorderSurvivesEnlargingAndAPngRoundTrip)
{
    ScratchDir dir;
    CISImageEx source;
    MakeBordered(source);
    ASSERT_EQ(source.Save(dir / "in.png", IS_FT_PNG_ALPHA), IS_OK);

    CISImageEx loaded, colour, alpha;
    loaded.LoadAsRGBA = true;
    ASSERT_EQ(loaded.Load(dir / "in.png"), IS_OK);
    ASSERT_EQ(loaded.BitsPerPixel, 32u);
    ASSERT_EQ(AlphaPlane::Split(loaded, colour, alpha), IS_OK);
    ASSERT_EQ(colour.BitsPerPixel, 24u);
    ASSERT_EQ(alpha.BitsPerPixel, 8u);
    EXPECT_EQ(alpha.Row(3)[3], 128);
    EXPECT_EQ(colour.Row(4)[3 * 4], 200);

    for (const bool nearest : {true, false}) {
        SCOPED_TRACE(nearest ? "nearest" : "Catmull-Rom");
        CISImageEx bigColour, bigAlpha, joined;
        ASSERT_EQ(bigColour.ResizeFrom(colour, 32, 32, 17), IS_OK);
        ASSERT_EQ(AlphaPlane::Resize(alpha, 32, 32, nearest, bigAlpha), IS_OK);
        ASSERT_EQ(AlphaPlane::Join(bigColour, bigAlpha, joined), IS_OK);
        ASSERT_EQ(joined.Save(dir / "out.png", IS_FT_PNG_ALPHA), IS_OK);

        CISImageEx back;
        back.LoadAsRGBA = true;
        ASSERT_EQ(back.Load(dir / "out.png"), IS_OK);
        ASSERT_EQ(back.Width, 32u);
        ASSERT_EQ(back.Height, 32u);
        ASSERT_EQ(back.BitsPerPixel, 32u);
        // The outer ring stays fully transparent (four output pixels per source pixel with nearest, the
        // two outermost with the cubic), the opaque square's inside stays opaque.
        const unsigned ring = nearest ? 4 : 2;
        for (unsigned y = 0; y < 32; ++y)
            for (unsigned x = 0; x < 32; ++x) {
                const uint8_t a = back.Row(y)[4 * x + 3];
                const bool inRing = x < ring || y < ring || x >= 32 - ring || y >= 32 - ring;
                if (inRing)
                    ASSERT_EQ(a, 0) << x << "," << y;
                const bool inside = x >= 8 && y >= 8 && x < 24 && y < 24 && (x < 12 || x >= 16 || y < 12 || y >= 16);
                if (inside && nearest)
                    ASSERT_EQ(a, 255) << x << "," << y;
                if (inside && !nearest && (x >= 20 || y >= 20)) // away from the half-transparent pixel
                    ASSERT_GE(a, 250) << x << "," << y;
            }
        if (nearest) // the half-transparent pixel became a 4 x 4 block
            EXPECT_EQ(back.Row(13)[4 * 13 + 3], 128);
    }
}

TEST(ImagingAlpha, OpaquePicturesHaveNoPlaneAndWhiteIsTheJpegBackground)
{
    CISImageEx rgba, colour, alpha;
    ASSERT_EQ(rgba.Create(2, 1, 32), IS_OK);
    const uint8_t opaque[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    std::copy(std::begin(opaque), std::end(opaque), rgba.Pixels());
    ASSERT_EQ(AlphaPlane::Split(rgba, colour, alpha), IS_OK);
    EXPECT_TRUE(alpha.IsEmpty());
    EXPECT_EQ(colour.BitsPerPixel, 24u);

    // Transparent, half and opaque pixels over white, by hand: (c * a + 255 * (255 - a)) / 255 rounded.
    ASSERT_EQ(rgba.Create(3, 1, 32), IS_OK);
    const uint8_t mixed[12] = {0, 0, 0, 0, 100, 0, 255, 128, 100, 0, 255, 255};
    std::copy(std::begin(mixed), std::end(mixed), rgba.Pixels());
    ASSERT_EQ(AlphaPlane::Split(rgba, colour, alpha), IS_OK);
    CISImageEx laid;
    ASSERT_EQ(AlphaPlane::CompositeOnWhite(colour, alpha, laid), IS_OK);
    const uint8_t expected[9] = {255, 255, 255, 177, 127, 255, 100, 0, 255};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), laid.Pixels()));

    // On the checkerboard: white and grey squares of two pixels show through the transparent pixel.
    CISImageEx wide, wideAlpha, board;
    ASSERT_EQ(wide.Create(4, 1, 24), IS_OK);
    std::fill_n(wide.Pixels(), wide.BufferBytes(), uint8_t(0));
    ASSERT_EQ(AlphaPlane::Resize(alpha, 4, 1, true, wideAlpha), IS_OK); // 0, 128/0, 128/255 ... nearest
    wideAlpha.Row(0)[0] = wideAlpha.Row(0)[2] = 0;
    ASSERT_EQ(AlphaPlane::CompositeOnCheckerboard(wide, wideAlpha, board, 2), IS_OK);
    EXPECT_EQ(board.Row(0)[0], 255); // x 0, cell 0: white
    EXPECT_EQ(board.Row(0)[6], 204); // x 2, cell 1: grey

    CISImageEx cut;
    ASSERT_EQ(AlphaPlane::Crop(alpha, {1, 0, 5, 0}, cut), IS_OK);
    EXPECT_EQ(cut.Width, 2u);
    EXPECT_EQ(cut.Row(0)[0], 128);
    CISImageEx wrong;
    EXPECT_EQ(AlphaPlane::Join(colour, cut, wrong), IS_ERR_EMPTY); // sizes differ
}
