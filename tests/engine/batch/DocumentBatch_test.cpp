// A whole batch through the document, the preview and the full pipeline, with the scripted stand-in of
// the neural process: files saved in turn, a file that does not load reported and skipped, the same file
// twice saved under two names.
#include "engine/batch/DocumentBatchSteps.h"
#include "tests/engine/support/FakeNeural.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(EngineBatch, WholeBatchThroughTheDocumentAndTheFullPipeline)
{
    CFakeNeural fake("enlarge;exit:0");
    CRecordingHost host;
    host.output = COutputSettings{"_CLV", "", 0, 1};
    CAmpliorDoc doc(&host);
    CJobState state;
    CPreviewPipeline preview(state, host, doc);

    const QString a = fake.home.Root() + "/a.png";
    CISImageEx picture;
    ASSERT_EQ(picture.Create(12, 8, 24), IS_OK);
    for (size_t i = 0; i < picture.BufferBytes(); ++i)
        picture.Pixels()[i] = uint8_t(i);
    ASSERT_EQ(picture.Save(a.toStdString()), IS_OK);
    const QString missing = fake.home.Root() + "/missing.png";

    CDocumentBatchSteps steps(state, host, doc, preview);
    const CBatchReport report = CBatchRunner::Start(state, host, steps, {a, missing, a});
    EXPECT_EQ(report.end, CBatchEnd::Finished);
    EXPECT_EQ(report.taken, 3);
    EXPECT_EQ(report.saved, 2);
    EXPECT_EQ(report.failed, 1);
    EXPECT_TRUE(host.messages.contains("Error, no input image")) << host.messages.join("|").toStdString();
    EXPECT_EQ(host.messages.last(), CBatchRunner::kFinishedText);
    // The same file twice: the second result takes the counter.
    const QString first = fake.home.Root() + "/a__CLV.png";
    const QString second = fake.home.Root() + "/a__CLV_001.png";
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    CISImageEx result;
    ASSERT_EQ(result.Load(second.toStdString()), IS_OK);
    EXPECT_EQ(result.Width, 48u);
    EXPECT_EQ(state.lastOutputPath, second);
}

} // namespace
