// Where the main view draws what: the numbers of a 1000 x 600 client, the progress thumbnail's red line,
// the captions per process code, the region frame, the drag modes and the zoom limits.
#include "app/view/ViewLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ViewLayout;

const QRect kClient(0, 0, 1000, 600);

int Right(const QRect& r)
{
    return r.x() + r.width();
}
int Bottom(const QRect& r)
{
    return r.y() + r.height();
}

TEST(AppViewLayout, PictureScreenOfA1000By600Client)
{
    for (int L : {16, 19, 25}) {
        SCOPED_TRACE(L);
        const CPictureLayout l = PictureLayout(kClient, L);
        EXPECT_EQ(l.upperArea.y(), 80);
        EXPECT_EQ(Bottom(l.upperArea), int(300 - 1.5 * L));
        EXPECT_EQ(l.upperLeftBox.x(), 0);
        EXPECT_EQ(l.upperLeftBox.width(), 500);
        EXPECT_EQ(l.upperRightBox.x(), 500);
        EXPECT_EQ(Right(l.upperRightBox), 1000);
        EXPECT_EQ(l.lowerLeft, QRect(0, 300, 500, 300));
        EXPECT_EQ(l.lowerRight, QRect(500, 300, 500, 300));
        EXPECT_EQ(Bottom(l.captionLeft), 300);
        EXPECT_EQ(l.captionLeft.height(), int(1.6 * L));
        EXPECT_EQ(l.captionRight.x(), 500);
        EXPECT_EQ(l.resultLine, QRect(20, 20, 960, 60));
    }
    // An odd width: both boxes are half wide, the right one ends at the right edge.
    const CPictureLayout odd = PictureLayout(QRect(0, 0, 1001, 601), 20);
    EXPECT_EQ(odd.upperLeftBox.width(), 500);
    EXPECT_EQ(odd.upperRightBox.x(), 501);
    EXPECT_EQ(Bottom(odd.upperArea), 300 - 30);
}

TEST(AppViewLayout, ProcessingScreenOfA1000By600Client)
{
    const CProcessingLayout l = ProcessingLayout(kClient);
    EXPECT_EQ(l.band, QRect(0, 0, 1000, 150));
    EXPECT_EQ(l.bar.x(), 185);
    EXPECT_EQ(Right(l.bar), 926);
    EXPECT_EQ(l.bar.y(), 100);
    EXPECT_EQ(Bottom(l.bar), 125);
    EXPECT_EQ(l.abortBox.x(), 938);
    EXPECT_EQ(Right(l.abortBox), 963);
    EXPECT_EQ(l.abortBox.y(), 100);
    EXPECT_EQ(l.abortBox.height(), 25);
    EXPECT_EQ(l.barInside, QRect(186, 101, 739, 23));
    EXPECT_EQ(l.texts.x(), 185);
    EXPECT_EQ(Right(l.texts), 975);
    EXPECT_EQ(l.texts.y(), 25);
    // The finished part of the bar: int(p × (right − 261) × 0.01); 100 fills the inside exactly.
    EXPECT_EQ(ProgressFillWidth(kClient, 0), 0);
    EXPECT_EQ(ProgressFillWidth(kClient, 50), 369);
    EXPECT_EQ(ProgressFillWidth(kClient, 100), 739);
    EXPECT_EQ(ThumbnailPosition(kClient, 133), QPoint(26, 25));
    EXPECT_EQ(ThumbnailPosition(kClient, 160), QPoint(12, 25));
}

TEST(AppViewLayout, TheHeadingKeepsItsWidthAndTheDeviceTextGivesWay)
{
    struct Case {
        const char* name;
        int line, heading, device;
        ViewLayout::CHeadingLine expected;
    };
    const Case cases[] = {
        {"both fit", 700, 300, 200, {300, 200}},
        {"the device text is shortened", 700, 400, 400, {400, 288}},
        {"no room left for the device text", 700, 690, 200, {690, 0}},
        {"only a heading wider than the line is shortened", 700, 900, 200, {700, 0}},
        {"no device text", 700, 900, 0, {700, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewLayout::CHeadingLine line = ViewLayout::SplitHeadingLine(c.line, c.heading, c.device);
        EXPECT_EQ(line.heading, c.expected.heading);
        EXPECT_EQ(line.device, c.expected.device);
    }
}

TEST(AppViewLayout, BannerAndEmptyScreen)
{
    EXPECT_EQ(Banner(kClient, 20), QRect(0, 0, 1000, 24));
    EXPECT_EQ(Banner(kClient, 19), QRect(0, 0, 1000, 22)); // int(22.8)
    EXPECT_EQ(EmptyDropArea(kClient), QRect(50, 350, 900, 200));
    EXPECT_EQ(LargeFontPixels(12), 19);
    EXPECT_EQ(LargeFontPixels(10), 16);
}

void Fill(CISImageEx& image, unsigned w, unsigned h, uint8_t r, uint8_t g, uint8_t b)
{
    ASSERT_EQ(image.Create(w, h, 24), IS_OK);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = image.Row(y) + x * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

// Which rows of the progress thumbnail are sharp (S), red (R) or soft (s).
std::string RowKinds(const CISImageEx& image)
{
    std::string kinds;
    for (unsigned y = 0; y < image.Height; ++y) {
        const uint8_t* p = image.Row(y);
        kinds += p[0] == 255 && p[1] == 0 ? 'R' : p[0] == 10 ? 'S' : p[0] == 200 ? 's' : '?';
    }
    return kinds;
}

TEST(AppViewLayout, ProgressThumbnailIsSharpAboveTheRedLineAndSoftBelow)
{
    CISImageEx soft;
    Fill(soft, 4, 10, 200, 200, 200);
    struct Case {
        int progress;
        const char* rows;
    } cases[] = {
        {0, "RRssssssss"},   // the red line at the top, the rest soft
        {30, "SSSRRsssss"},
        {85, "SSSSSSSSRR"},  // r = 8: rows 8 and 9 red, nothing soft left
        {95, "SSSSSSSSSR"},  // r = 9: only row 9 exists of the two
        {100, "SSSSSSSSSS"}, // all sharp, no red line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        CISImageEx sharp;
        Fill(sharp, 4, 10, 10, 10, 10);
        CISImageEx shown;
        ASSERT_TRUE(ProgressThumbnail(sharp, soft, c.progress, shown));
        ASSERT_EQ(shown.Width, 4u);
        EXPECT_EQ(RowKinds(shown), c.rows);
    }
    // A progress thumbnail of another size is resized to the soft one's first (in place).
    CISImageEx larger;
    Fill(larger, 8, 20, 10, 10, 10);
    CISImageEx shown;
    ASSERT_TRUE(ProgressThumbnail(larger, soft, 50, shown));
    EXPECT_EQ(shown.Width, 4u);
    EXPECT_EQ(shown.Height, 10u);
    EXPECT_EQ(larger.Width, 4u);
    EXPECT_EQ(RowKinds(shown), "SSSSSRRsss");
    // Nothing to show without a soft thumbnail.
    CISImageEx sharp;
        Fill(sharp, 4, 10, 10, 10, 10);
    EXPECT_FALSE(ProgressThumbnail(sharp, CISImageEx(), 50, shown));
    EXPECT_TRUE(shown.IsEmpty());
}

TEST(AppViewLayout, CaptionsAndPlacementPerCode)
{
    struct Case {
        const char* code;
        const char* before;
        const char* result;
        bool centred;
    } cases[] = {
        {"NR1", "Original", "Ai Noise Reduction 1.0 x", true},
        {"05DUS", "Bicubic", "Grandiva 1.0 x", false},
        {"01DFC", "Bicubic", "Grandiva 1.0 x", false},
        {"BRU4", "Bicubic", "Ai Simplify 1.0 x", false},
        {"BRU1", "Bicubic", "Clarivo 1.0 x", false},
        {"BRU2", "Bicubic", "Clarivo 1.0 x", false},
        {"BRU3", "Bicubic", "Clarivo 1.0 x", false},
        {"PIX", "Bicubic", "Grandiva 1.0 x", false},
        {"nr1", "Bicubic", "Grandiva 1.0 x", false}, // codes are compared exactly
    };
    const QRect quadrant(500, 300, 500, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(BeforeCaption(c.code), c.before);
        EXPECT_EQ(ResultCaption(c.code, "1.0 x"), c.result);
        EXPECT_EQ(PreviewPosition(c.code, quadrant, 300, 200), c.centred ? QPoint(600, 350) : QPoint(500, 300));
    }
    EXPECT_EQ(SizeText(5000, 3000), "5000 x 3000");
    EXPECT_EQ(ComparisonCaption(QRect(0, 80, 500, 190), QRect(100, 100, 300, 150), 19), QRect(0, 250, 500, 19));
}

TEST(AppViewLayout, RegionFrameScalesTheRegionOntoTheComparisonPicture)
{
    // A 400-pixel-wide picture drawn 100 wide at (50, 90): a quarter.
    const CISRect region{125, 100, 275, 200};
    EXPECT_EQ(RegionFrame(region, 400, QRect(50, 90, 100, 75)), QRect(81, 115, 38, 26)); // 81..118+1, 115..140+1
    // Same size: the frame's inner rectangle reaches the region's right edge plus one.
    EXPECT_EQ(RegionFrame(region, 400, QRect(0, 0, 400, 300)), QRect(125, 100, 151, 101));
    EXPECT_TRUE(RegionFrame(region, 0, QRect(0, 0, 400, 300)).isEmpty());
    EXPECT_TRUE(RegionFrame(CISRect{}, 400, QRect(0, 0, 400, 300)).isEmpty());
}

TEST(AppViewLayout, ResultLineColours)
{
    EXPECT_EQ(ResultLineColour(true, true), QColor(68, 68, 68));
    EXPECT_EQ(ResultLineColour(true, false), QColor(38, 38, 38));
    EXPECT_EQ(ResultLineColour(false, true), QColor(167, 64, 64));
}

TEST(AppViewLayout, DragModesLaterTestsWin)
{
    const QRect first(100, 100, 200, 100), second(600, 100, 200, 100);
    EXPECT_EQ(DragMode(QPoint(50, 50), kClient, first, second), 0);
    EXPECT_EQ(DragMode(QPoint(150, 150), kClient, first, second), 1);
    EXPECT_EQ(DragMode(QPoint(650, 150), kClient, first, second), 2);
    EXPECT_EQ(DragMode(QPoint(650, 299), kClient, first, second), 0);
    EXPECT_EQ(DragMode(QPoint(650, 300), kClient, first, second), 3); // y ≥ bottom − H / 2
    // A comparison picture reaching into the lower half wins over the lower half.
    EXPECT_EQ(DragMode(QPoint(150, 320), kClient, QRect(100, 250, 200, 100), second), 1);
}

TEST(AppViewLayout, PicturePointGivesTheRegionOffset)
{
    const QRect picture(100, 100, 200, 100);
    EXPECT_EQ(OffsetForPicturePoint(QPoint(200, 150), picture, 400, 300), QPoint(0, 0));
    EXPECT_EQ(OffsetForPicturePoint(QPoint(100, 100), picture, 400, 300), QPoint(-200, -150));
    EXPECT_EQ(OffsetForPicturePoint(QPoint(299, 199), picture, 400, 300), QPoint(198, 147));
    // int() of the difference: −0.5 of a pixel rounds toward zero.
    EXPECT_EQ(OffsetForPicturePoint(QPoint(199, 150), QRect(100, 100, 200, 100), 401, 300), QPoint(-1, 0));
}

TEST(AppViewLayout, ZoomStopsAtItsLimits)
{
    double in = 1.0;
    int steps = 0;
    for (int i = 0; i < 20; ++i) {
        const double next = ZoomIn(in);
        steps += next != in;
        in = next;
    }
    EXPECT_EQ(in, 17.0859375); // 1.5^7: the last step starts from 11.39, below 16
    EXPECT_EQ(steps, 7);
    double out = 1.0;
    for (int i = 0; i < 20; ++i)
        out = ZoomOut(out);
    EXPECT_NEAR(out, std::pow(2.0 / 3.0, 6), 1e-12); // about 0.0878, the first value at or below 0.1
    EXPECT_NEAR(out, 0.0878, 1e-4);
}

} // namespace
