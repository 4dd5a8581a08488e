// Text drawn into the picture with FreeType; the font is found by name through fontconfig.
#include "imaging/CISImageEx.h"
#include "imaging/ops/OpsCommon.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Path opened when fontconfig gives no file or FreeType cannot open the file it gives; if this one
// also fails, DrawText returns IS_ERR_EMPTY.
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The file fontconfig picks for a family name (its best match, so an unknown name still gives a font).
std::string FontFile(const std::string& name)
{
    // Stays empty when fontconfig cannot load its configuration or the best match has no file
    // entry, and the caller then uses the fallback font.
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return file;
    // An empty name is parsed as the generic family "sans-serif", so the match still resolves to
    // some font.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.empty() ? "sans-serif" : name.c_str()));
    if (pattern) {
        // The configuration's rules and then the defaults are applied to the pattern before
        // matching, the order fontconfig expects.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            // The path points into match, so it is copied into file before match is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    // Each call builds and frees its own configuration, so no fontconfig state outlives the call.
    FcConfigDestroy(config);
    return file;
}

// Owns the FreeType library handle; lib stays null if initialisation fails, which DrawText checks
// before any use.
struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() { FT_Init_FreeType(&lib); }
    ~FtLibrary()
    {
        if (lib)
            FT_Done_FreeType(lib);
    }
};
// Owns a face and closes it only when non-null, which is why DrawText nulls it after a failed
// open.
struct FtFace {
    FT_Face face = nullptr;
    ~FtFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// Next code point of a UTF-16 string (unpaired surrogates become U+FFFD).
char32_t NextCodePoint(const std::u16string& s, size_t& i)
{
    // Reads one unit and advances i; a high surrogate followed by a low one takes both, e.g. D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const char16_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        return char32_t(0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00));
    // A high surrogate at the end or without a low partner, or a lone low surrogate, lands here.
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

} // namespace

// Renders the text glyph by glyph with the pen starting at x and the line's top at y. It blends
// anti-aliased coverage into 24/32-bit pixels and sets palette or bit pixels where coverage
// reaches half.
unsigned CISImageEx::DrawText(const std::u16string& text, const std::string& fontName, int pointSize, int x, int y,
                              uint32_t colour)
{
    if (IsEmpty())
        return IS_ERR_EMPTY;
    if (BitsPerPixel != 1 && BitsPerPixel != 8 && BitsPerPixel != 24 && BitsPerPixel != 32)
        return IS_ERR_DEPTH;
    // Nothing to draw counts as success; negative x or y still go on, since glyphs may reach into
    // the picture.
    if (text.empty() || pointSize <= 0 || x >= int(Width) || y >= int(Height))
        return IS_OK;
    FtLibrary ft;
    if (!ft.lib)
        return IS_ERR_EMPTY;
    // Declared after ft so it is destroyed first, closing the face while its library still exists.
    FtFace face;
    std::string file = FontFile(fontName);
    if (file.empty() || FT_New_Face(ft.lib, file.c_str(), 0, &face.face) != 0) {
        face.face = nullptr;
        if (FT_New_Face(ft.lib, kFallbackFont, 0, &face.face) != 0) {
            face.face = nullptr;
            return IS_ERR_EMPTY;
        }
    }
    // Points become pixels at 96 per 72 after capping at 2000 points: 12 pt gives 12 × 96 / 72 =
    // 16 pixels.
    const unsigned pixels = unsigned(std::min(2000, pointSize)) * 96u / 72u;
    if (FT_Set_Pixel_Sizes(face.face, 0, std::max(1u, pixels)) != 0)
        return IS_ERR_EMPTY;

    const uint8_t r = ops::Red(colour), g = ops::Green(colour), b = ops::Blue(colour);
    // Entries searched: 2 for 1-bit, otherwise ColorsUsed, or all 256 when it is zero.
    const unsigned count = BitsPerPixel == 1 ? 2u : (ColorsUsed ? ColorsUsed : 256u);
    // For a 1-bit picture a bit is set on only when the closest entry is index 1.
    const unsigned index = BitsPerPixel <= 8 ? ops::ClosestIndex(Palette, count, r, g, b) : 0;
    const int clipLeft = std::max(0, x), clipTop = std::max(0, y);
    // The ascender is 26.6 fixed point; shifting by 6 gives whole pixels, so the baseline lies
    // that far below y.
    const int baseline = y + int(face.face->size->metrics.ascender >> 6);
    const bool kerning = FT_HAS_KERNING(face.face);
    long pen = long(x) << 6; // 26.6 fixed point
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        const FT_UInt glyph = FT_Get_Char_Index(face.face, cp);
        // Kerning needs both glyphs; index 0 (no glyph for the code point) gets no adjustment.
        if (kerning && previous && glyph) {
            FT_Vector delta;
            if (FT_Get_Kerning(face.face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
                pen += delta.x;
        }
        previous = glyph;
        // A glyph that fails to load is skipped without moving the pen, yet it is still the
        // previous glyph for kerning.
        if (FT_Load_Glyph(face.face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        // bitmap_left and bitmap_top place the bitmap against pen and baseline; rows grow
        // downward, hence baseline minus top.
        const int gx = int(pen >> 6) + slot->bitmap_left, gy = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int py = gy + int(row);
            if (py < clipTop || py >= int(Height))
                continue;
            // FreeType pitch is signed, so the row offset uses a signed type.
            const uint8_t* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
            uint8_t* dst = Row(unsigned(py));
            for (unsigned col = 0; col < bm.width; ++col) {
                const int px = gx + int(col);
                if (px < clipLeft || px >= int(Width))
                    continue;
                // Mono bitmaps pack 8 pixels per byte with the leftmost in the top bit, and each
                // bit becomes coverage 0 or 255; grey bitmaps give one byte per pixel.
                const unsigned cov = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col >> 3] >> (7 - (col & 7))) & 1) * 255u
                                                                         : src[col];
                if (cov == 0)
                    continue;
                switch (BitsPerPixel) {
                case 24:
                case 32: {
                    uint8_t* d = dst + size_t(px) * (BitsPerPixel / 8);
                    const uint8_t c[3] = {r, g, b};
                    for (int k = 0; k < 3; ++k)
                        d[k] = uint8_t((c[k] * cov + d[k] * (255u - cov) + 127u) / 255u);
                    if (BitsPerPixel == 32)
                        d[3] = uint8_t(cov + (d[3] * (255u - cov) + 127u) / 255u);
                    break;
                }
                case 8:
                    // Palette pixels cannot blend, so a pixel takes the index only when coverage
                    // is at least half.
                    if (cov >= 128)
                        dst[px] = uint8_t(index);
                    break;
                default:
                    if (cov >= 128)
                        ops::SetBit(dst, unsigned(px), index == 1);
                    break;
                }
            }
        }
        // The advance is in 26.6 units like pen, so fractional widths add up across glyphs.
        pen += slot->advance.x;
    }
    return IS_OK;
}
