// The document's thumbnails rebuilt after the picture was replaced without a load.
#include "engine/document/AmpliorDoc.h"

#include <gtest/gtest.h>

TEST(EngineDocument, RebuildThumbnailsFollowsTheReplacedPicture)
{
    CAmpliorDoc doc;
    doc.RebuildThumbnails(); // an empty picture gives no thumbnails
    EXPECT_EQ(doc.thumbnail.Width, 0u);

    ASSERT_EQ(doc.picture.Create(400, 300, 24), IS_OK);
    std::fill(doc.picture.Pixels(), doc.picture.Pixels() + doc.picture.BufferBytes(), uint8_t(90));
    doc.RebuildThumbnails();
    EXPECT_EQ(doc.thumbnail.Width, 133u);
    EXPECT_EQ(doc.thumbnail.Height, 100u);
    EXPECT_EQ(doc.softThumbnail.Width, 133u);
    EXPECT_EQ(doc.thumbnail.Pixels()[0], 90); // a flat picture stays flat through the sharpening

    // A reframe made the picture wide: the thumbnails follow its new shape.
    ASSERT_EQ(doc.picture.Create(800, 200, 24), IS_OK);
    std::fill(doc.picture.Pixels(), doc.picture.Pixels() + doc.picture.BufferBytes(), uint8_t(30));
    doc.RebuildThumbnails();
    EXPECT_EQ(doc.thumbnail.Width, 160u);
    EXPECT_EQ(doc.thumbnail.Height, 40u);
    EXPECT_EQ(doc.softThumbnail.Height, 40u);
    EXPECT_EQ(doc.softThumbnail.Pixels()[0], 30);
}
