// Apply and the display picture on real pictures.
#include "engine/reframe/ReframeImage.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineReframe, ApplyResizesToTheFrameAspectAndWarps)
{
    CISImageEx picture;
    ASSERT_EQ(picture.Create(40, 30, 24), IS_OK);
    for (size_t i = 0; i < picture.BufferBytes(); ++i)
        picture.Pixels()[i] = uint8_t(i * 7);
    CISImageEx copy;
    ASSERT_EQ(copy.CopyFrom(picture), IS_OK);

    // An unchanged frame keeps the size.
    ASSERT_EQ(ApplyReframe(picture, 20, 15, 20, 15, CReframeParams{}), IS_OK);
    EXPECT_EQ(picture.Width, 40u);
    EXPECT_EQ(picture.Height, 30u);

    // A frame twice as wide as high: 40 × 20.
    CReframeParams params;
    params.x1 = 0.25;
    params.x2 = 0.75;
    ASSERT_EQ(ApplyReframe(picture, 30, 15, 20, 15, params), IS_OK);
    EXPECT_EQ(picture.Width, 40u);
    EXPECT_EQ(picture.Height, 20u);

    CISImageEx display;
    ASSERT_EQ(RenderReframe(copy, 60, 30, params, CWarpMode::Nearest, display), IS_OK);
    EXPECT_EQ(display.Width, 60u);
    EXPECT_EQ(display.Height, 30u);
    EXPECT_EQ(RenderReframe(copy, 0, 30, params, CWarpMode::Nearest, display), unsigned(IS_ERR_EMPTY_PATH));
    EXPECT_EQ(display.Width, 60u); // unchanged after a failure
    CISImageEx empty;
    EXPECT_EQ(ApplyReframe(empty, 10, 10, 10, 10, params), unsigned(IS_ERR_EMPTY));
}

} // namespace
