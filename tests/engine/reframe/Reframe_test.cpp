// The content-reframe warp, Apply's sizing and the tool's drag rules, on pictures small enough to check
// by hand.
#include "engine/reframe/ReframeModel.h"
#include "engine/reframe/ReframeWarp.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A picture whose every pixel's three bytes are `value(x, y)`.
template <typename F>
std::vector<uint8_t> MakePicture(int w, int h, F value)
{
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                px[(size_t(y) * w + x) * 3 + c] = static_cast<uint8_t>(value(x, y) + c);
    return px;
}

std::vector<int> FirstChannelOfRow(const std::vector<uint8_t>& px, int w, int y)
{
    std::vector<int> row;
    for (int x = 0; x < w; ++x)
        row.push_back(px[(size_t(y) * w + x) * 3]);
    return row;
}

TEST(EngineReframe, InitialParametersAreTheIdentityInBothModes)
{
    const CWarpAxis axis(37, 0.0, 1.0, 0.38);
    EXPECT_DOUBLE_EQ(axis.scale, 1.0);
    for (CWarpMode mode : {CWarpMode::Nearest, CWarpMode::Smooth}) {
        const auto original = MakePicture(7, 5, [](int x, int y) { return (x * 37 + y * 91) % 250; });
        auto picture = original;
        ASSERT_TRUE(ReframeWarp(picture.data(), 7, 5, CReframeParams{}, mode));
        EXPECT_EQ(picture, original);
    }
}

TEST(EngineReframe, WideningTo600WithBand03To07GivesScale600Over376_8)
{
    const CWarpAxis axis(600, 0.3, 0.7, 0.38);
    EXPECT_EQ(axis.g, 180);
    EXPECT_EQ(axis.h, 420);
    EXPECT_DOUBLE_EQ(axis.scale, 600.0 / 376.8);
    EXPECT_NEAR(axis.scale, 1.59, 0.005);
    // Inside the band 1.59 source columns per output column, outside 0.38 × 1.59 = 0.6.
    EXPECT_NEAR(axis.Source(301) - axis.Source(300), 1.5924, 1e-3);
    EXPECT_NEAR(axis.Source(51) - axis.Source(50), 0.6051, 1e-3);
    EXPECT_NEAR(axis.Source(551) - axis.Source(550), 0.6051, 1e-3);
    // The ends map to the ends and the band joins its sides without a jump.
    EXPECT_DOUBLE_EQ(axis.Source(0), 0.0);
    EXPECT_DOUBLE_EQ(axis.Source(599), 599.0);
    EXPECT_NEAR(axis.Source(181) - axis.Source(180), axis.scale, 1e-9);

    // The same numbers reached by dragging the right edge of a 400-wide frame to 600.
    CReframeModel model;
    model.Open(QSize(400, 300), QSize(800, 600)); // origin (200, 150)
    model.Press(QPoint(200, 145), 96);            // marker of line x1 at 0
    ASSERT_EQ(model.Dragging(), CReframeModel::LineX1);
    model.Move(QPoint(320, 145));                 // x1 = 120 / 400
    model.Release();
    model.Press(QPoint(600 - 1, 145), 96);        // marker of line x2 at 1
    ASSERT_EQ(model.Dragging(), CReframeModel::LineX2);
    model.Move(QPoint(480, 145));                 // x2 = 280 / 400
    model.Release();
    model.Press(QPoint(600, 300), 96);            // right edge handle
    ASSERT_EQ(model.Dragging(), CReframeModel::RightEdge);
    EXPECT_EQ(model.Move(QPoint(800, 300)), CReframeModel::Render::Nearest);
    EXPECT_EQ(model.Release(), CReframeModel::Render::Smooth);
    EXPECT_EQ(model.Frame(), QSize(600, 300));
    EXPECT_DOUBLE_EQ(model.Params().x1, 0.3);
    EXPECT_DOUBLE_EQ(model.Params().x2, 0.7);
    EXPECT_DOUBLE_EQ(CWarpAxis(600, model.Params().x1, model.Params().x2, model.Params().s).scale, 600.0 / 376.8);
}

// Ten columns valued 0, 10, ... 90 in one row; band 0.2..0.8 (g = 2, h = 8), s = 0.5: the denominator is
// 1 + 6 + 1 = 8 and the scale 1.25. Source columns: 0, 0.625, 1.25, 2.5, 3.75, 5, 6.25, 7.5, 8.375, 9.
TEST(EngineReframe, NearestModeTakesTheFlooredSourceColumn)
{
    CReframeParams params;
    params.x1 = 0.2;
    params.x2 = 0.8;
    params.s = 0.5;
    auto picture = MakePicture(10, 2, [](int x, int) { return x * 10; });
    ASSERT_TRUE(ReframeWarp(picture.data(), 10, 2, params, CWarpMode::Nearest));
    const std::vector<int> expected{0, 0, 10, 20, 30, 50, 60, 70, 80, 90};
    EXPECT_EQ(FirstChannelOfRow(picture, 10, 0), expected);
    EXPECT_EQ(FirstChannelOfRow(picture, 10, 1), expected);
    EXPECT_EQ(picture[3 * 3 + 2], 20 + 2); // every channel follows
}

TEST(EngineReframe, SmoothModeInterpolatesWithTheCubicKernel)
{
    CReframeParams params;
    params.x1 = 0.2;
    params.x2 = 0.8;
    params.s = 0.5;
    auto picture = MakePicture(10, 1, [](int x, int) { return x * 10; });
    ASSERT_TRUE(ReframeWarp(picture.data(), 10, 1, params, CWarpMode::Smooth));
    const auto row = FirstChannelOfRow(picture, 10, 0);
    // Column 3 reads 2.5: weights −0.125, 0.625, 0.625, −0.125 on 10, 20, 30, 40 give 25.
    EXPECT_EQ(row[3], 25);
    // Column 7 reads 7.5 from 60, 70, 80, 90: 75.
    EXPECT_EQ(row[7], 75);
    // Column 1 reads 0.625 from 0 (edge repeated), 0, 10, 20: 0.771484375 × 10 − 0.146484375 × 20 = 4.79.
    EXPECT_EQ(row[1], 5);
    // Whole source positions are taken as they are.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[5], 50);
    EXPECT_EQ(row[9], 90);
}

TEST(EngineReframe, SmoothModeClampsOvershootAndWarpsRowsToo)
{
    // A hard step 0 → 250 between columns 2 and 3, and the same band rule down the rows.
    CReframeParams params;
    params.x1 = 0.2;
    params.x2 = 0.8;
    params.y1 = 0.2;
    params.y2 = 0.8;
    params.s = 0.5;
    auto picture = MakePicture(10, 10, [](int x, int y) { return x >= 3 ? 250 : 0; });
    ASSERT_TRUE(ReframeWarp(picture.data(), 10, 10, params, CWarpMode::Smooth));
    for (int y = 0; y < 10; ++y) {
        const auto row = FirstChannelOfRow(picture, 10, y);
        EXPECT_EQ(row[2], 0) << y;    // reads 1.25: taps 0, 0, 0, 250: −e²(1 − e) × 250 < 0, clamped
        EXPECT_EQ(row[3], 125) << y;  // reads 2.5: 0.625 × 250 − 0.125 × 250 = 125
        EXPECT_EQ(row[9], 250) << y;
    }
}

TEST(EngineReframe, WarpRefusesEmptyPictures)
{
    uint8_t px[3] = {1, 2, 3};
    EXPECT_FALSE(ReframeWarp(nullptr, 1, 1, CReframeParams{}, CWarpMode::Smooth));
    EXPECT_FALSE(ReframeWarp(px, 0, 1, CReframeParams{}, CWarpMode::Nearest));
}

TEST(EngineReframe, ApplySizeKeepsTheDisplayAspectAtTheDocumentsResolution)
{
    struct Case { int a, bh, dw, dh, sw, sh, w, h; };
    const Case cases[] = {
        {400, 300, 600, 300, 400, 300, 400, 200},    // wider frame: the height is reduced
        {400, 300, 200, 300, 400, 300, 200, 300},    // narrower frame: the width is reduced
        {1000, 777, 500, 388, 500, 388, 1000, 777},  // unchanged frame: the document's size
        {4000, 3000, 500, 376, 500, 375, 3989, 3000},
        {4000, 3000, 400, 300, 500, 375, 4000, 3000}, // same aspect 4:3 exactly, no pixel lost
    };
    for (const Case& c : cases) {
        const CReframeSize size = ReframeApplySize(c.a, c.bh, c.dw, c.dh, c.sw, c.sh);
        EXPECT_EQ(size.width, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(size.height, c.h) << c.dw << "x" << c.dh;
    }
}

TEST(EngineReframe, DraggingRules)
{
    CReframeModel model;
    model.Open(QSize(400, 300), QSize(800, 600)); // origin (200, 150), frame 400 × 300
    EXPECT_EQ(model.Origin(), QPoint(200, 150));
    EXPECT_EQ(model.Release(), CReframeModel::Render::Nothing);

    // The right edge cannot go below 50 pixels.
    model.Press(QPoint(600, 300), 96);
    model.Move(QPoint(210, 300));
    EXPECT_EQ(model.Frame().width(), 50);
    model.Release();
    // Nor the left edge, and the right edge then stays where it was.
    model.Press(QPoint(200, 300), 96);
    ASSERT_EQ(model.Dragging(), CReframeModel::LeftEdge);
    model.Move(QPoint(500, 300));
    EXPECT_EQ(model.Frame().width(), 50);
    EXPECT_EQ(model.Origin().x() + model.Frame().width(), 250);
    model.Release();
    // The bottom edge likewise.
    model.Open(QSize(400, 300), QSize(800, 600));
    model.Press(QPoint(400, 450), 96);
    ASSERT_EQ(model.Dragging(), CReframeModel::BottomEdge);
    model.Move(QPoint(400, 100));
    EXPECT_EQ(model.Frame().height(), 50);
    model.Release();

    // x1 dragged past x2 swaps them; lines dropped on one spot end 0.01 apart.
    model.Open(QSize(400, 300), QSize(800, 600));
    model.Press(QPoint(599, 145), 96);
    ASSERT_EQ(model.Dragging(), CReframeModel::LineX2);
    model.Move(QPoint(300, 145)); // x2 = 0.25
    model.Release();
    model.Press(QPoint(200, 145), 96);
    ASSERT_EQ(model.Dragging(), CReframeModel::LineX1);
    model.Move(QPoint(400, 145)); // x1 = 0.5 > x2
    EXPECT_DOUBLE_EQ(model.Params().x1, 0.25);
    EXPECT_DOUBLE_EQ(model.Params().x2, 0.5);
    model.Release();
    model.Press(QPoint(300, 145), 96); // the marker of x1 (now at 0.25)
    model.Move(QPoint(400, 145));      // onto x2
    EXPECT_DOUBLE_EQ(model.Params().x1, 0.5);
    EXPECT_DOUBLE_EQ(model.Params().x2, 0.51);
    model.Release();

    // The side-factor knob: s = (my − oy) / height × 0.5, within 0.02 .. 0.5.
    model.Open(QSize(400, 300), QSize(800, 600));
    const QRect knob = model.HandleRects(96)[9];
    EXPECT_EQ(knob.center().y(), 150 + static_cast<int>(2 * 0.38 * 300));
    model.Press(knob.center(), 96);
    ASSERT_EQ(model.Dragging(), CReframeModel::SideKnob);
    model.Move(QPoint(knob.center().x(), 150 + 120));
    EXPECT_DOUBLE_EQ(model.Params().s, 0.2);
    model.Move(QPoint(knob.center().x(), 150 - 40));
    EXPECT_DOUBLE_EQ(model.Params().s, 0.02);
    model.Move(QPoint(knob.center().x(), 150 + 900));
    EXPECT_DOUBLE_EQ(model.Params().s, 0.5);
    EXPECT_EQ(model.Release(), CReframeModel::Render::Smooth);

    // Handles shrink on screens of higher resolution.
    EXPECT_EQ(CReframeModel::HandleHalfSize(96), 6);
    EXPECT_EQ(CReframeModel::HandleHalfSize(192), 3);
    EXPECT_EQ(CReframeModel::MarkerSize(96), QSize(10, 20));
    EXPECT_EQ(CReframeModel::MarkerSize(144), QSize(7, 13));
}

} // namespace
