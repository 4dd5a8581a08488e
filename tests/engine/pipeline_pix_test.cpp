// PIX doubles its picture before the 4x network. When the result limit brings the doubled picture back to
// the source's size or below, the source is reduced to that size at once: the result has the same size,
// nearly the same pixels, and the run never holds the doubled picture. An allocation that fails says
// "not enough memory".
#include "engine/document/AmpliorDoc.h"
#include "engine/pipeline/FullPipeline.h"
#include "engine/pipeline/SizeRules.h"
#include "tests/engine/support/FakeNeural.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// A picture with hard-edged blocks and a gradient, as pixel art and line art have.
void MakeArt(CISImageEx& pic, unsigned w, unsigned h)
{
    pic.Create(w, h, 24);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = pic.Row(y) + x * 3;
            p[0] = ((x / 7 + y / 5) % 2) ? 230 : 20;
            p[1] = uint8_t(x * 255 / w);
            p[2] = uint8_t(y * 255 / h);
        }
}

// Saves art of w x h as a PNG in the fake's home and loads it into `doc`.
bool LoadArt(CFakeNeural& fake, CAmpliorDoc& doc, unsigned w, unsigned h)
{
    const QString path = fake.home.Home() + "/art.png";
    CISImageEx art;
    MakeArt(art, w, h);
    return art.Save(path.toStdU16String()) == IS_OK && doc.LoadPicture(path).ok();
}

double Psnr(const CISImageEx& a, const CISImageEx& b)
{
    double sum = 0;
    const size_t n = a.BufferBytes();
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a.Pixels()[i]) - double(b.Pixels()[i]);
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// Peak resident memory since the last reset, in bytes (Linux).
uint64_t PeakBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').front().toULongLong() * 1024;
    return 0;
}

} // namespace

TEST(EnginePipeline, PixDoublingUnlessTheLimitUndoesIt)
{
    struct Case {
        int w, h, limit;
        CSizeI size;
        bool shrinkFirst;
    };
    const Case cases[] = {
        {100, 80, 12000, {200, 160}, false},     // 8x fits: doubled
        {1600, 1200, 12000, {3200, 2400}, false}, // limited to more than the source: doubled, then reduced
        {4000, 3000, 12000, {3000, 2250}, true},  // limited below the source: reduced at once
        {10000, 10000, 400, {100, 100}, true},
        {3000, 3000, 24000, {6000, 6000}, false},
        {3000, 3000, 12000, {3000, 3000}, true},  // exactly the source's size
    };
    for (const Case& c : cases) {
        const SizeRules::CDoubling d = SizeRules::Doubling(c.w, c.h, c.limit);
        EXPECT_EQ(d.size, c.size) << c.w << " x " << c.h << " limit " << c.limit;
        EXPECT_EQ(d.shrinkFirst, c.shrinkFirst) << c.w << " x " << c.h << " limit " << c.limit;
        // The size is the one the doubled picture is limited to.
        const SizeRules::CLimit l = SizeRules::ResultLimit(2 * c.w, 2 * c.h, c.limit);
        if (d.shrinkFirst)
            EXPECT_EQ(d.size, l.size);
    }
    // Reducing at once gives nearly the picture the doubling and the reduction give: the same size, and
    // on hard-edged art pixels within the resamplers' differences (26 dB here; 4000 x 3000 to 3000 x 2250).
    CISImageEx source, doubled, direct;
    MakeArt(source, 400, 300);
    ASSERT_EQ(doubled.CopyFrom(source), IS_OK);
    ASSERT_EQ(doubled.Resize(800, 600, 17), IS_OK);
    ASSERT_EQ(doubled.ResizeBilinear(300, 225), IS_OK);
    ASSERT_EQ(direct.CopyFrom(source), IS_OK);
    ASSERT_EQ(direct.ResizeBilinear(300, 225), IS_OK);
    std::printf("PIX reduced at once against doubled then reduced: %.1f dB\n", Psnr(doubled, direct));
    EXPECT_GT(Psnr(doubled, direct), 24.0);
}

TEST(EnginePipeline, PixRunNeverHoldsTheDoubledPictureWhenTheLimitUndoesIt)
{
    CFakeNeural fake("enlarge;exit:0");
    CRecordingHost host;
    CAmpliorDoc doc(&host);
    ASSERT_TRUE(LoadArt(fake, doc, 2000, 2000));
    CJobState state;
    state.processCode = "PIX";
    state.settings.largestSize = 2000; // the result is 2000 x 2000: the working picture 500 x 500
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        GTEST_SKIP() << "the peak memory cannot be reset here";
    refs.close();
    const uint64_t before = PeakBytes("VmRSS:");
    ASSERT_EQ(FullPipeline::Run(state, host, doc), FullPipeline::COutcome::Saved) << state.resultLine.toStdString();
    const uint64_t added = PeakBytes("VmHWM:") - before;
    EXPECT_EQ(doc.result.Width, 2000u);
    EXPECT_EQ(state.statusLine, "Ai Processing (2000 x 2000) > (2000 x 2000) Limit: 2000");
    // The working copy is 12 MB; doubled it would be 48 MB more, with the resampler's intermediate 72 MB.
    EXPECT_LT(added, uint64_t(40) << 20) << "peak added by the run: " << (added >> 20) << " MiB";
}

TEST(EnginePipeline, AFailedAllocationSaysNotEnoughMemory)
{
    CFakeNeural fake("args;enlarge;exit:0");
    CRecordingHost host;
    CAmpliorDoc doc(&host);
    ASSERT_TRUE(LoadArt(fake, doc, 16, 12));
    const uint64_t oldMax = CISImageEx::MaxPixels();
    CISImageEx::SetMaxPixels(500); // the source (192 pixels) fits, its doubling (768) does not
    CJobState state;
    state.processCode = "PIX";
    const FullPipeline::COutcome outcome = FullPipeline::Run(state, host, doc);
    CISImageEx::SetMaxPixels(oldMax);
    EXPECT_EQ(outcome, FullPipeline::COutcome::Failed);
    EXPECT_EQ(state.resultLine, "Process did not complete (not enough memory)");
    EXPECT_TRUE(fake.RecordedArguments().isEmpty()); // no neural process was started
}
