#include "imaging/buffers/IntImage.h"
#include "imaging/buffers/PlanarBitmap.h"
#include "imaging/buffers/QuickBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(ImagingBuffers, PlanarRoundTripOfEveryByte)
{
    std::vector<uint8_t> bytes(256 * 3);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i / 3);
    CPlanarBitmap b;
    ASSERT_TRUE(b.LoadRGB8(bytes.data(), 16, 16));
    EXPECT_EQ(b.Channels(), 3);
    std::vector<uint8_t> back(bytes.size());
    ASSERT_TRUE(b.StoreRGB8(back.data(), 16, 16));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(b.StoreRGB8(back.data(), 16, 15));
}

TEST(ImagingBuffers, PlanarStoreClampsAndMapsNaN)
{
    CPlanarBitmap b;
    ASSERT_TRUE(b.Allocate(3, 1, 1));
    b.Data()[0] = -0.2f;
    b.Data()[1] = 1.3f;
    b.Data()[2] = std::nanf("");
    std::vector<uint8_t> out(9);
    ASSERT_TRUE(b.StoreRGB8(out.data(), 3, 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 0, 0, 0})); // one channel -> grey
    b.Data()[0] = std::nanf("");
    b.Clamp(0.0f, 1.0f);
    EXPECT_EQ(b.Data()[0], 1.0f); // a value that is not a number becomes high
    EXPECT_EQ(b.Data()[1], 1.0f);
}

TEST(ImagingBuffers, PlanarAllocateTwiceClearsAndArithmetic)
{
    CPlanarBitmap b;
    ASSERT_TRUE(b.Allocate(4, 2, 3));
    b.FillAll(0.5f);
    ASSERT_TRUE(b.Allocate(4, 2, 3));
    for (size_t i = 0; i < b.SampleCount(); ++i)
        ASSERT_EQ(b.Data()[i], 0.0f);
    b.FillAll(0.25f);
    b.Multiply(2.0f);
    b.SubtractFrom(1.0f);
    EXPECT_FLOAT_EQ(b.Data()[5], 0.5f);
    CPlanarBitmap c;
    c.CopyFrom(b);
    c.AddFrom(b);
    EXPECT_FLOAT_EQ(c.Data()[7], 1.0f);

    // luminance and channel extremes of one pixel (0.2, 0.6, 0.4)
    CPlanarBitmap rgb;
    rgb.Allocate(1, 1, 3);
    rgb.Data()[0] = 0.2f;
    rgb.Data()[1] = 0.6f;
    rgb.Data()[2] = 0.4f;
    CPlanarBitmap lum;
    lum.Luminance(rgb);
    EXPECT_FLOAT_EQ(lum.Data()[0], 0.299f * 0.2f + 0.587f * 0.6f + 0.114f * 0.4f);
    CPlanarBitmap ch;
    ch.ExtractChannel(rgb, 0);
    ch.MaxWithChannel(rgb, 1);
    EXPECT_FLOAT_EQ(ch.Data()[0], 0.6f);
    ch.MinWithChannel(rgb, 2);
    EXPECT_FLOAT_EQ(ch.Data()[0], 0.4f);
}

TEST(ImagingBuffers, IntImageClampsOnStore)
{
    const std::vector<uint8_t> px = {1, 2, 3, 250, 251, 252};
    CIntImage img;
    ASSERT_TRUE(img.LoadRGB8(px.data(), 2, 1));
    img.Data()[0] = -40;
    img.Data()[5] = 999;
    std::vector<uint8_t> out(6);
    ASSERT_TRUE(img.StoreRGB8(out.data(), 2, 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 2, 3, 250, 251, 255}));
    EXPECT_FALSE(img.StoreRGB8(out.data(), 1, 2));
}

TEST(ImagingBuffers, QuickBitmapLayout)
{
    // 2 × 2, top-left pure red: stored bottom-up, so it is the second memory row, bytes B G R A
    const std::vector<uint8_t> rgb = {255, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    CQuickBitmap q;
    q.FromRGB(rgb.data(), 2, 2);
    ASSERT_TRUE(q.IsValid());
    const uint8_t* m = q.Bits();
    EXPECT_EQ(m[8], 0);
    EXPECT_EQ(m[9], 0);
    EXPECT_EQ(m[10], 255);
    EXPECT_EQ(m[11], 255);
    EXPECT_EQ(m[0], 6); // bottom-left (4, 5, 6) first in memory
    EXPECT_EQ(q.InfoHeader()[0], 40);
    EXPECT_EQ(q.InfoHeader()[8], 2);  // positive height
    EXPECT_EQ(q.InfoHeader()[14], 32);
    // the view is top-down
    const CPixelView v = q.View();
    EXPECT_EQ(v.Row(0)[2], 255);
    // Fill takes COLORREF (red low)
    q.Fill(0x00332211u, 7);
    EXPECT_EQ(m[0], 0x33);
    EXPECT_EQ(m[2], 0x11);
    EXPECT_EQ(m[3], 7);
    // Draw onto a 3 × 3 BGRA surface at (2, 2) clips to one pixel
    std::vector<uint8_t> surface(3 * 3 * 4, 0);
    q.Draw(CPixelView{surface.data(), 3, 3, 12, EPixelFormat::BGRA32}, 2, 2);
    EXPECT_EQ(surface[(2 * 3 + 2) * 4 + 0], 0x33);
    EXPECT_EQ(surface[(2 * 3 + 1) * 4 + 0], 0);
    // Create with the same size keeps the memory and clears it
    const uint8_t* before = q.Bits();
    q.Create(2, 2);
    EXPECT_EQ(q.Bits(), before);
    EXPECT_EQ(m[0], 0);
    q.Release();
    EXPECT_FALSE(q.IsValid());
}

} // namespace
