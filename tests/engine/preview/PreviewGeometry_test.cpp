// Preview geometry: pre-scale, region and zoom label, output-size estimate and comparison boxes.
#include "engine/preview/PreviewGeometry.h"

#include <gtest/gtest.h>

namespace {

// A client area whose lower half is 600 × 400 per half.
constexpr int kClientWidth = 1200;
constexpr int kClientHeight = 800;

TEST(EnginePreview, PreScaleFactor)
{
    struct Case { const char* code; int w, h; int largestSizeSim; double s; };
    const Case cases[] = {
        {"01DFC", 4000, 3000, 4800, 1.0},
        {"BRU1", 4000, 3000, 4800, 0.5},     // halves 2000 × 1500, above the base
        {"BRU2", 16000, 4000, 4800, 0.5},    // 8000 stays: 4 × 8000 is not below 16000
        {"BRU1", 1000, 700, 4800, 1.0},      // 1200 exceeds the width: never enlarged
        {"BRU1", 1000, 3000, 4800, 0.5},     // portrait, half height 1500 above the base
        {"BRU1", 20000, 1000, 4800, 0.5},    // the half 10000 is kept; a quarter would be 5000
        {"BRU4", 3000, 2000, 4800, 0.4},     // M = 1200
        {"BRU4", 1000, 3000, 4800, 400.0 / 1000.0}, // height capped at M = 1200, width trunc(1200 / 3) = 400
        {"BRU4", 800, 600, 4800, 1.0},       // already within the limit
        {"NR1", 640, 480, 4800, 0.5},
        {"BRU1", 0, 0, 4800, 1.0},           // no picture
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PreviewPreScale(c.code, c.w, c.h, {12000, c.largestSizeSim}), c.s)
            << c.code << " " << c.w << "x" << c.h;
}

TEST(EnginePreview, RegionAndZoomLabel)
{
    struct Case { const char* code; int w, h; double s; int rw, rh; const char* label; };
    const Case cases[] = {
        {"01DFC", 4000, 3000, 1.0, 150, 100, "4.0 x"},
        {"PIX", 4000, 3000, 1.0, 75, 50, "8.0 x"},
        {"BRU1", 4000, 3000, 0.5, 300, 200, "2.0 x"},
        {"NR1", 4000, 3000, 0.5, 300, 200, "1.0 x"},
        {"BRU4", 3000, 2000, 0.4, 375, 250, "1.6 x"},
    };
    for (const Case& c : cases) {
        const CPreviewRegion r = ComputePreviewRegion(c.code, kClientWidth, kClientHeight, c.w, c.h, c.s, 0, 0);
        EXPECT_EQ(r.regionWidth, c.rw) << c.code;
        EXPECT_EQ(r.regionHeight, c.rh) << c.code;
        EXPECT_EQ(r.zoomLabel, QString::fromLatin1(c.label)) << c.code;
        // Centred, corners inclusive: the crop is one pixel larger each way.
        EXPECT_EQ(r.left, c.w / 2 - c.rw / 2) << c.code;
        EXPECT_EQ(r.right - r.left + 1, c.rw + 1) << c.code;
        EXPECT_EQ(r.bottom - r.top + 1, c.rh + 1) << c.code;
        EXPECT_EQ(r.offsetX, 0);
    }
    // Crop of 151 × 101, enlarged 4 × s for display: 604 × 404.
    const CPreviewRegion r = ComputePreviewRegion("01DFC", kClientWidth, kClientHeight, 4000, 3000, 1.0, 0, 0);
    EXPECT_EQ(static_cast<int>(4 * (r.right - r.left + 1) * 1.0), 604);
    EXPECT_EQ(static_cast<int>(4 * (r.bottom - r.top + 1) * 1.0), 404);
}

TEST(EnginePreview, RegionStaysInsideThePicture)
{
    // Dragged far beyond the right and bottom edges: the right side stays at width − 1 and the clamped
    // centre is stored back as the offset.
    CPreviewRegion r = ComputePreviewRegion("01DFC", kClientWidth, kClientHeight, 1000, 800, 1.0, 5000, 5000);
    EXPECT_EQ(r.right, 999);  // centre at most w − 75 − 1 = 924, so right = 924 + 75
    EXPECT_EQ(r.left, 849);
    EXPECT_EQ(r.offsetX, 924 - 500);
    EXPECT_EQ(r.offsetY, 749 - 400);
    EXPECT_LE(r.bottom, 799);
    // Beyond the left and top edges.
    r = ComputePreviewRegion("01DFC", kClientWidth, kClientHeight, 1000, 800, 1.0, -5000, -5000);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.offsetX, 75 - 500);
    // A picture smaller than the region: the crop covers the whole picture and no more.
    r = ComputePreviewRegion("01DFC", kClientWidth, kClientHeight, 100, 80, 1.0, 0, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 99);
    EXPECT_EQ(r.bottom, 79);
}

TEST(EnginePreview, OutputSizeEstimate)
{
    struct Case { const char* code; int w, h; int limit, limitSim; int ow, oh; };
    const Case cases[] = {
        {"01DFC", 5000, 3000, 12000, 4800, 12000, 7200},
        {"NR1", 5000, 3000, 12000, 4800, 5000, 3000},
        {"PIX", 200, 100, 12000, 4800, 1600, 800},
        {"01DFC", 1000, 800, 12000, 4800, 4000, 3200},
        {"01DFC", 1000, 4000, 12000, 4800, 3000, 12000}, // the height is capped second
        {"BRU4", 3000, 2000, 12000, 4800, 4800, 3200},
        {"BRU1", 4000, 3000, 12000, 4800, 8000, 6000},  // halves 2000 × 1500
        {"BRU1", 1000, 700, 12000, 4800, 4000, 2800},   // 1200 would exceed the width
        {"BRU2", 2000, 1000, 12000, 4800, 6000, 3000},  // base 1500, as the run reduces it
        {"01DFC", 400, 250, 1000, 4800, 1000, 624},     // the run's rounding: 250 x 156 enlarged
        {"BRU2", 16000, 4000, 12000, 4800, 12000, 3000},
        {"BRU1", 1000, 1600, 12000, 4800, 3000, 4800},  // portrait: 1200 / 1.6 = 750 wide
        {"01DFC", 0, 0, 12000, 4800, 0, 0},
    };
    for (const Case& c : cases) {
        const QSize size = EstimateOutputSize(c.code, c.w, c.h, {c.limit, c.limitSim});
        EXPECT_EQ(size.width(), c.ow) << c.code << " " << c.w << "x" << c.h;
        EXPECT_EQ(size.height(), c.oh) << c.code << " " << c.w << "x" << c.h;
    }
}

TEST(EnginePreview, ComparisonBoxes)
{
    // Band from 80 down to 400 − 30 = 370: 290 high, inset 29.
    const CComparisonLayout layout = ComparisonLayout(1200, 800, 20, QSize(1000, 800), QSize(4000, 3200));
    ASSERT_TRUE(layout.valid);
    EXPECT_EQ(layout.sourceBox, QRect(QPoint(29, 109), QPoint(570, 340)));
    EXPECT_EQ(layout.outputBox, QRect(QPoint(629, 109), QPoint(1170, 340)));
    // The output fills its box (232 high); the source is drawn at the same scale, a quarter of it.
    EXPECT_EQ(layout.outputFit, QSize(290, 232));
    EXPECT_EQ(layout.sourceFit, QSize(72, 58));
    // A band of 50 pixels or less, or an empty size: nothing to draw.
    EXPECT_FALSE(ComparisonLayout(1200, 300, 20, QSize(10, 10), QSize(40, 40)).valid);
    EXPECT_FALSE(ComparisonLayout(1200, 800, 20, QSize(), QSize(40, 40)).valid);
}

} // namespace
