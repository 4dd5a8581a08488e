// Inputs the fuzzers found faults with (tests/data/fuzz/README.md): each is refused or read without
// undue memory, and the reader stays usable afterwards.
#include "imaging/CISImageEx.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>

namespace {

std::string Fuzz(const char* name)
{
    return std::string(AMPLIOR_TEST_DATA) + "/fuzz/" + name;
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(ImagingFuzzRegression, OversizedPngChunkIsSkippedNotAllocated)
{
    const long before = PeakKilobytes();
    CISImageEx picture;
    const unsigned rc = picture.Load(Fuzz("png-slow-1gb.png"));
    EXPECT_NE(rc, IS_OK); // the file ends inside the announced chunk
    EXPECT_TRUE(picture.IsEmpty());
    // The chunk announces 1 GB; the reader must not have taken anything like it.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

TEST(ImagingFuzzRegression, DamagedInputsGiveCodesAndLeaveTheReaderUsable)
{
    for (const char* name : {"tiff-resolution-ratio.tif", "bmp-leak.bmp", "magick-leak.bin", "detect-leak.bin"}) {
        CISImageEx picture;
        const unsigned rc = picture.Load(Fuzz(name));
        if (rc == IS_OK) // a damaged file may still yield a picture; then a whole one
            EXPECT_FALSE(picture.IsEmpty()) << name;
        else
            EXPECT_TRUE(picture.IsEmpty()) << name;
        picture.DetectFileType(Fuzz(name));
    }
    // A sound picture still reads after them.
    CISImageEx sound;
    ASSERT_EQ(sound.Create(8, 6, 24), IS_OK);
    const std::string path = ::testing::TempDir() + "/fuzz-after.bmp";
    ASSERT_EQ(sound.Save(path), IS_OK);
    CISImageEx again;
    EXPECT_EQ(again.Load(path), IS_OK);
    EXPECT_EQ(again.Width, 8u);
}
