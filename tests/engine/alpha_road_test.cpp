// Transparency beside the 24-bit road: reading colour and plane apart, the plane following a result's
// size, saving as PNG with alpha or laid on white, and the preview's checkerboard; real PNG and JPEG files.
#include "engine/pipeline/AlphaRoad.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 8 x 8 RGBA: a transparent one-pixel border (colour black) around opaque (200, 40, 10).
QString MakeBorderedPng(const QTemporaryDir& dir)
{
    CISImageEx p;
    EXPECT_EQ(p.Create(8, 8, 32), IS_OK);
    for (unsigned y = 0; y < 8; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 7;
            uint8_t* px = p.Row(y) + 4 * x;
            px[0] = border ? 0 : 200;
            px[1] = border ? 0 : 40;
            px[2] = border ? 0 : 10;
            px[3] = border ? 0 : 255;
        }
    const QString path = dir.filePath("sprite.png");
    EXPECT_EQ(p.Save(path.toStdU16String(), IS_FT_PNG_ALPHA), IS_OK);
    return path;
}

} // namespace

TEST(EngineAlphaRoad, ReadSplitsColourAndPlaneOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString png = MakeBorderedPng(dir);
    CISImageEx picture, alpha;
    ASSERT_EQ(AlphaRoad::Read(png, 1, true, picture, alpha), IS_OK);
    EXPECT_EQ(picture.BitsPerPixel, 24u);
    ASSERT_EQ(alpha.BitsPerPixel, 8u);
    EXPECT_EQ(alpha.Row(0)[0], 0);
    EXPECT_EQ(alpha.Row(4)[4], 255);

    ASSERT_EQ(AlphaRoad::Read(png, 1, false, picture, alpha), IS_OK); // turned off: today's road
    EXPECT_EQ(picture.BitsPerPixel, 24u);
    EXPECT_TRUE(alpha.IsEmpty());

    const QString jpg = dir.filePath("photo.jpg");
    ASSERT_EQ(picture.Save(jpg.toStdU16String()), IS_OK);
    ASSERT_EQ(AlphaRoad::Read(jpg, 1, true, picture, alpha), IS_OK);
    EXPECT_TRUE(alpha.IsEmpty());
    EXPECT_EQ(picture.BitsPerPixel, 24u);
}

TEST(EngineAlphaRoad, ResultKeepsItsAlphaAsPngAndLiesOnWhiteAsJpeg)
{
    QTemporaryDir dir;
    CISImageEx picture, alpha;
    ASSERT_EQ(AlphaRoad::Read(MakeBorderedPng(dir), 1, true, picture, alpha), IS_OK);
    for (const char* code : {"01DFC", "PIX"}) {
        SCOPED_TRACE(code);
        // The enlarged colour as the network would give it (here conventionally, 4x).
        CISImageEx result, plane;
        ASSERT_EQ(result.ResizeFrom(picture, 32, 32, 17), IS_OK);
        result.SetOutputDpi(96);
        ASSERT_TRUE(AlphaRoad::ResultPlane(result, alpha, code, plane));
        ASSERT_EQ(plane.Width, 32u);
        ASSERT_EQ(plane.Height, 32u);

        const QString png = dir.filePath("result.png"), jpg = dir.filePath("result.jpg");
        ASSERT_EQ(AlphaRoad::Save(result, plane, png), IS_OK);
        CISImageEx back;
        back.LoadAsRGBA = true;
        ASSERT_EQ(back.Load(png.toStdU16String()), IS_OK);
        ASSERT_EQ(back.BitsPerPixel, 32u);
        ASSERT_EQ(back.Width, 32u);
        ASSERT_EQ(back.Height, 32u);
        const unsigned ring = QString(code) == "PIX" ? 4 : 2; // nearest keeps the whole edge hard
        for (unsigned i = 0; i < 32; ++i)
            for (unsigned d = 0; d < ring; ++d) {
                ASSERT_EQ(back.Row(d)[4 * i + 3], 0) << i << "," << d;
                ASSERT_EQ(back.Row(i)[4 * (31 - d) + 3], 0) << i << "," << d;
            }
        EXPECT_EQ(back.Row(16)[4 * 16 + 3], 255);
        EXPECT_EQ(back.Row(16)[4 * 16], 200);
        if (QString(code) == "PIX") // hard edge: the first opaque ring is fully opaque
            EXPECT_EQ(back.Row(16)[4 * 4 + 3], 255);
        else // smooth edge: a ramp between the transparent and the opaque ring
            EXPECT_GT(back.Row(16)[4 * 3 + 3], 0);

        ASSERT_EQ(AlphaRoad::Save(result, plane, jpg), IS_OK);
        CISImageEx laid;
        ASSERT_EQ(laid.Load(jpg.toStdU16String()), IS_OK);
        EXPECT_EQ(laid.BitsPerPixel, 24u);
        EXPECT_GE(laid.Row(0)[0], 250); // the transparent corner is white, not the black it held
        EXPECT_GE(laid.Row(16)[16 * 3], 190); // the opaque red stays red
        EXPECT_LE(laid.Row(16)[16 * 3 + 1], 60);
        EXPECT_NEAR(laid.XResolution, 96.0, 0.5); // the result's writer settings apply
    }
}

TEST(EngineAlphaRoad, OpaquePicturesStayOnTheirRoadAndThePreviewShowsACheckerboard)
{
    QTemporaryDir dir;
    CISImageEx picture, alpha;
    ASSERT_EQ(AlphaRoad::Read(MakeBorderedPng(dir), 1, true, picture, alpha), IS_OK);
    // No source plane: no result plane, and the colour is saved as it is (black border in the PNG).
    CISImageEx plane;
    ASSERT_TRUE(AlphaRoad::ResultPlane(picture, CISImageEx(), "01DFC", plane));
    EXPECT_TRUE(plane.IsEmpty());
    const QString png = dir.filePath("opaque.png");
    ASSERT_EQ(AlphaRoad::Save(picture, plane, png), IS_OK);
    CISImageEx back;
    back.LoadAsRGBA = true;
    ASSERT_EQ(back.Load(png.toStdU16String()), IS_OK);
    EXPECT_EQ(back.Row(0)[3], 255);
    EXPECT_EQ(back.Row(0)[0], 0);

    // The region (0,0)-(3,3) of the picture shown 4x: its transparent corner shows the checkerboard's
    // white first square, the second square is grey, the opaque inside keeps its own colour.
    CISImageEx region, shown;
    ASSERT_EQ(region.Crop(picture, {0, 0, 3, 3}), IS_OK);
    ASSERT_EQ(shown.ResizeFrom(region, 16, 16, 17), IS_OK);
    AlphaRoad::ShowOnCheckerboard(shown, alpha, {0, 0, 3, 3}, "PIX");
    ASSERT_EQ(shown.BitsPerPixel, 24u);
    EXPECT_EQ(shown.Row(0)[0], 255);
    EXPECT_EQ(shown.Row(1)[8 * 3], 204); // second square of eight pixels: grey
    EXPECT_EQ(shown.Row(12)[12 * 3 + 1], 40);
    // Without a plane the picture stays as it was.
    CISImageEx same;
    ASSERT_EQ(same.ResizeFrom(region, 16, 16, 17), IS_OK);
    AlphaRoad::ShowOnCheckerboard(same, CISImageEx(), {0, 0, 3, 3}, "PIX");
    EXPECT_EQ(same.Row(0)[0], 0); // the black the transparent corner held
}

#include "engine/document/AmpliorDoc.h"

TEST(EngineAlphaRoad, TheDocumentKeepsThePlaneAsItsSettingSaysAndDropsAPlaneThatNoLongerFits)
{
    QTemporaryDir dir;
    const QString png = MakeBorderedPng(dir);
    CAmpliorDoc doc;
    ASSERT_TRUE(doc.LoadPicture(png).ok());
    EXPECT_EQ(doc.picture.BitsPerPixel, 24u);
    ASSERT_EQ(doc.alpha.Width, 8u);
    EXPECT_EQ(doc.alpha.Row(0)[0], 0);

    // Turned off: the 24-bit road as before, no plane (also none left from the previous picture).
    doc.faithful.transparency = false;
    ASSERT_TRUE(doc.LoadPicture(png).ok());
    EXPECT_TRUE(doc.alpha.IsEmpty());
    EXPECT_EQ(doc.picture.Row(0)[0], 0); // the colour the transparent border held

    // A picture replaced by something that does not carry the plane (the reframe) loses it.
    doc.faithful.transparency = true;
    ASSERT_TRUE(doc.LoadPicture(png).ok());
    ASSERT_FALSE(doc.alpha.IsEmpty());
    ASSERT_EQ(doc.picture.Resize(10, 8, 17), IS_OK);
    doc.RebuildThumbnails();
    EXPECT_TRUE(doc.alpha.IsEmpty());

    // The user's Save writes the result's plane: a PNG with alpha.
    ASSERT_TRUE(doc.LoadPicture(png).ok());
    ASSERT_EQ(doc.result.ResizeFrom(doc.picture, 32, 32, 17), IS_OK);
    ASSERT_TRUE(AlphaRoad::ResultPlane(doc.result, doc.alpha, "01DFC", doc.resultAlpha));
    const QString saved = dir.filePath("saved.png");
    ASSERT_EQ(doc.SaveResult(saved, 72), CAmpliorDoc::CSaveOutcome::Saved);
    CISImageEx back;
    back.LoadAsRGBA = true;
    ASSERT_EQ(back.Load(saved.toStdU16String()), IS_OK);
    ASSERT_EQ(back.BitsPerPixel, 32u);
    EXPECT_EQ(back.Row(0)[3], 0);
    EXPECT_EQ(back.Row(16)[4 * 16 + 3], 255);
}
