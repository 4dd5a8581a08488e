// EXIF orientation parser: the accepted layout and every way out with 0.
#include "imaging/exif/JpegOrientation.h"
#include "formats_support.h"

#include <gtest/gtest.h>

using namespace fmt_test;

namespace {

// An EXIF APP1 segment (marker included) whose first directory holds `entries` (tag, value) pairs.
std::vector<uint8_t> ExifSegment(bool little, const std::vector<std::pair<uint16_t, uint16_t>>& entries,
                                 int lengthOverride = -1, uint8_t highByte = 0)
{
    // Builds a little- or big-endian TIFF block and then puts the APP1 header in front of it. The
    // block holds an 8-byte header and one directory at offset 8 with 12-byte entries. A zero
    // next-directory offset and 16 zero bytes follow the directory.
    std::vector<uint8_t> tiff;
    auto put16 = [&](uint16_t v) {
        if (little) { tiff.push_back(uint8_t(v)); tiff.push_back(uint8_t(v >> 8)); }
        else { tiff.push_back(uint8_t(v >> 8)); tiff.push_back(uint8_t(v)); }
    };
    auto put32 = [&](uint32_t v) {
        if (little) { put16(uint16_t(v)); put16(uint16_t(v >> 16)); }
        else { put16(uint16_t(v >> 16)); put16(uint16_t(v)); }
    };
    tiff.push_back(little ? 'I' : 'M');
    tiff.push_back(little ? 'I' : 'M');
    // 42 is the TIFF magic number. The first directory starts at offset 8, right after this
    // header.
    put16(42);
    put32(8);
    put16(uint16_t(entries.size()));
    // A nonzero highByte fills the upper byte of the value, so little-endian 6 with highByte 1
    // reads as 262.
    for (const auto& [tag, value] : entries) {
        put16(tag);
        // Type 3 (SHORT) with a count of 1, so the value sits inline in the entry.
        put16(3);
        put32(1);
        // Value in the first two bytes of the value field, then two zero bytes.
        if (little) { tiff.push_back(uint8_t(value)); tiff.push_back(highByte); }
        else { tiff.push_back(highByte); tiff.push_back(uint8_t(value)); }
        tiff.push_back(0);
        tiff.push_back(0);
    }
    put32(0);
    tiff.resize(tiff.size() + 16, 0); // room the parser requires after the directory
    // The length counts its own 2 bytes and the 6-byte Exif header. One entry gives 8 + 2 + 12 + 4
    // + 16 = 42 TIFF bytes, so the length is 50. An override lets a case claim fewer or more bytes
    // than actually follow.
    const size_t length = lengthOverride >= 0 ? size_t(lengthOverride) : 2 + 6 + tiff.size();
    // APP1 marker, the big-endian length, then Exif and two zero bytes, so the TIFF block starts
    // 10 bytes into the segment.
    std::vector<uint8_t> out = {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

std::vector<uint8_t> JpegStart(const std::vector<uint8_t>& firstSegment)
{
    // Start of image, then the segment under test, then a start-of-scan marker with length 2 and
    // the end-of-image marker.
    std::vector<uint8_t> out = {0xFF, 0xD8};
    out.insert(out.end(), firstSegment.begin(), firstSegment.end());
    const uint8_t tail[] = {0xFF, 0xDA, 0, 2, 0xFF, 0xD9};
    out.insert(out.end(), std::begin(tail), std::end(tail));
    return out;
}

} // namespace

TEST(ImagingExif, OrientationCases)
{
    const std::vector<uint8_t> jfif = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // A JFIF APP0 placed ahead of an otherwise valid EXIF segment. The table expects 0 for this
    // file.
    std::vector<uint8_t> jfifThenExif = jfif;
    const auto exif6 = ExifSegment(true, {{0x0112, 6}});
    jfifThenExif.insert(jfifThenExif.end(), exif6.begin(), exif6.end());

    struct Case { const char* name; std::vector<uint8_t> bytes; int expected; };
    const Case cases[] = {
        {"little-endian 6", JpegStart(ExifSegment(true, {{0x0112, 6}})), 6},
        {"big-endian 6", JpegStart(ExifSegment(false, {{0x0112, 6}})), 6},
        {"little-endian 3", JpegStart(ExifSegment(true, {{0x0112, 3}})), 3},
        {"big-endian 8", JpegStart(ExifSegment(false, {{0x0112, 8}})), 8},
        {"third entry", JpegStart(ExifSegment(true, {{0x010F, 1}, {0x0110, 2}, {0x0112, 8}})), 8},
        {"value 9", JpegStart(ExifSegment(true, {{0x0112, 9}})), 0},
        {"high byte set", JpegStart(ExifSegment(true, {{0x0112, 6}}, -1, 1)), 0},
        {"no orientation tag", JpegStart(ExifSegment(true, {{0x010F, 6}, {0x0110, 6}})), 0},
        {"no entries", JpegStart(ExifSegment(true, {})), 0},
        {"segment length 7", JpegStart(ExifSegment(true, {{0x0112, 6}}, 7)), 0},
        {"segment too short for the directory", JpegStart(ExifSegment(true, {{0x0112, 6}}, 29)), 0},
        {"APP0 first", JpegStart(jfifThenExif), 0},
        {"not Exif", [] { auto s = ExifSegment(true, {{0x0112, 6}}); s[4] = 'X'; return JpegStart(s); }(), 0},
        {"bad byte order", [] { auto s = ExifSegment(true, {{0x0112, 6}}); s[10] = 'X'; return JpegStart(s); }(), 0},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 0},
        {"empty", {}, 0},
        // The segment claims more bytes than the file holds: the missing bytes read as zero.
        {"truncated after the entry", [] {
             // Keeps 12 bytes (start marker, APP1 marker, length, Exif header), 8 of TIFF header,
             // 2 of count and the whole 12-byte entry. The value survives and reads 6.
             auto s = JpegStart(ExifSegment(true, {{0x0112, 6}}, 400));
             s.resize(12 + 8 + 2 + 12);
             return s;
         }(), 6},
        {"truncated inside the entry", [] {
             auto s = JpegStart(ExifSegment(true, {{0x0112, 6}}, 400));
             // Keeps the tag, the type and half of the count. The value field becomes zero, so the
             // result is 0.
             s.resize(12 + 8 + 2 + 6);
             return s;
         }(), 0},
    };
    ScratchDir dir;
    CJpegOrientation parser; // one parser for all files, as a caller may keep it
    // Every case overwrites the same case.jpg with the same parser, so each result must depend
    // only on the current file.
    for (const Case& c : cases) {
        const std::string path = dir / "case.jpg";
        WriteBytes(path, c.bytes);
        EXPECT_EQ(parser.GetOrientation(path), c.expected) << c.name;
    }
    // A missing file gives 0, and so does the UTF-16 overload on an unreachable non-ASCII path,
    // just as bad content does.
    EXPECT_EQ(parser.GetOrientation(dir / "missing.jpg"), 0);
    EXPECT_EQ(parser.GetOrientation(std::u16string(u"/nonexistent/ü.jpg")), 0);
}
