// The document: loading, thumbnails, drop and dialog filters, the Save command's rules.
#include "engine/document/AmpliorDoc.h"
#include "tests/engine/support/FakeNeural.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(EngineDocument, ThumbnailSizes)
{
    struct Case { unsigned w, h, tw, th; };
    const Case cases[] = {{120, 80, 120, 80}, {4000, 3000, 133, 100}, {4000, 1000, 160, 40}, {160, 400, 40, 100},
                          {161, 100, 160, 99}};
    for (const Case& c : cases) {
        const CISSize s = CAmpliorDoc::ThumbnailSize(c.w, c.h);
        EXPECT_EQ(s.Width, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(s.Height, c.th) << c.w << "x" << c.h;
    }
}

TEST(EngineDocument, DropFilterLooksAtTheLastFourCharacters)
{
    EXPECT_EQ(CAmpliorDoc::AcceptedDrops({"a.txt", "b.doc", "c.JPG", "d.jpeg", "e.TIFF", "f.Tif", "g.psd"}),
              (QStringList{"c.JPG", "d.jpeg", "f.Tif", "g.psd"}));
    EXPECT_FALSE(CAmpliorDoc::AcceptsDroppedFile("raw.cr2"));
}

TEST(EngineDocument, DialogFilters)
{
    const QStringList load = CAmpliorDoc::LoadNameFilters();
    ASSERT_EQ(load.size(), 7);
    EXPECT_TRUE(load[0].startsWith("All Supported Image Files ("));
    EXPECT_TRUE(load[0].contains("*.tiff") && load[0].contains("*.TIFF"));
    EXPECT_EQ(load[6], "All files (*.*)");
    EXPECT_EQ(CAmpliorDoc::SaveNameFilters().front(), "JPG File (*.jpg *.JPG)");
}

TEST(EngineDocument, LoadReplacesPictureOnlyOnSuccess)
{
    CFakeNeural fake("exit:0");
    CRecordingHost host;
    CAmpliorDoc doc(&host);
    const QString good = fake.home.Home() + "/good.png";
    CISImageEx pic;
    pic.Create(400, 300, 24);
    std::fill(pic.Pixels(), pic.Pixels() + pic.BufferBytes(), 77);
    ASSERT_EQ(pic.Save(good.toStdU16String()), IS_OK);
    ASSERT_TRUE(doc.LoadPicture(good));
    EXPECT_EQ(doc.sourcePath, good);
    EXPECT_EQ(doc.thumbnail.Width, 133u);
    EXPECT_EQ(doc.softThumbnail.Height, 100u);

    const QString bad = fake.home.Home() + "/bad.png";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    doc.OpenPictureList({bad});
    EXPECT_TRUE(doc.sourcePath.isEmpty()); // a failed load leaves no source path
    EXPECT_EQ(doc.picture.Width, 400u);    // but keeps the picture
    EXPECT_EQ(doc.path, bad);              // the list still sets the document's path
    EXPECT_EQ(doc.title, "bad.png");
}

TEST(EngineDocument, SaveRules)
{
    CFakeNeural fake("exit:0");
    CRecordingHost host;
    CAmpliorDoc doc(&host);
    EXPECT_EQ(doc.SaveResult(fake.home.Home() + "/x.jpg", 92), CAmpliorDoc::CSaveOutcome::NothingToSave);
    doc.title = "My pic #2.png";
    EXPECT_EQ(doc.ProposedSaveName(), "My_DS");
    doc.path = "/pics/cat.jpeg";
    EXPECT_EQ(doc.ProposedSaveName(), "cat_DS");
    EXPECT_TRUE(doc.DirectSavePath().isEmpty()); // no file there

    doc.result.Create(8, 8, 24);
    std::fill(doc.result.Pixels(), doc.result.Pixels() + doc.result.BufferBytes(), 10);
    const QString target = fake.home.Home() + "/out.png";
    EXPECT_EQ(doc.SaveResult(target, 92), CAmpliorDoc::CSaveOutcome::Saved);
    doc.path = target;
    EXPECT_EQ(doc.DirectSavePath(), target);

    QFile::setPermissions(target, QFile::ReadOwner);
    if (!QFileInfo(target).isWritable()) { // (root may write anyway)
        EXPECT_TRUE(doc.DirectSavePath().isEmpty());
        EXPECT_EQ(doc.SaveResult(target, 92), CAmpliorDoc::CSaveOutcome::ReadOnly);
        EXPECT_EQ(host.messages.value(0),
                  "Read-Only file!nThe existing file is read only and it can't be overwritten.");
    }
    EXPECT_EQ(doc.SaveResult(fake.home.Home() + "/missing/out.png", 92), CAmpliorDoc::CSaveOutcome::WriteFailed);
}
