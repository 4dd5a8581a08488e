// Writes small seed pictures for the harnesses: fuzz_make_seeds <folder> makes <folder>/<harness>/...
#include "imaging/CISImageEx.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path root = argv[1];
    CISImageEx rgb, rgba, indexed, bits;
    rgb.Create(19, 11, 24);
    for (unsigned i = 0; i < rgb.BufferBytes(); ++i)
        rgb.Pixels()[i] = uint8_t(i * 7);
    rgb.ConvertToRGBA(rgba);
    rgb.ConvertTo8Bit(indexed);
    rgb.ConvertTo1Bit(bits);
    struct Seed { const char* harness; const char* file; int type; const CISImageEx* picture; };
    const Seed seeds[] = {
        {"jpeg", "a.jpg", IS_FT_JPEG, &rgb}, {"jpeg", "g.jpg", IS_FT_JPEG_GRAY, &rgb},
        {"png", "a.png", IS_FT_PNG, &rgb}, {"png", "b.png", IS_FT_PNG_ALPHA, &rgba},
        {"png", "c.png", IS_FT_PNG8, &indexed}, {"png", "d.png", IS_FT_PNG1, &bits},
        {"tiff", "a.tif", IS_FT_TIFF, &rgb}, {"tiff", "b.tif", IS_FT_TIFF8, &indexed},
        {"tiff", "c.tif", IS_FT_TIFF32, &rgba}, {"tiff", "d.tif", IS_FT_TIFF1, &bits},
        {"gif", "a.gif", IS_FT_GIF, &indexed},
        {"bmp", "a.bmp", IS_FT_BMP, &rgb}, {"bmp", "b.bmp", IS_FT_BMP8, &indexed}, {"bmp", "c.bmp", IS_FT_BMP1, &bits},
        {"psd", "a.psd", IS_FT_PSD, &rgb}, {"psd", "b.psd", IS_FT_PSD8, &indexed},
        {"detect", "a.jpg", IS_FT_JPEG, &rgb}, {"detect", "a.png", IS_FT_PNG8, &indexed},
        {"detect", "a.tif", IS_FT_TIFF, &rgb}, {"detect", "a.gif", IS_FT_GIF, &indexed},
        {"detect", "a.psd", IS_FT_PSD, &rgb}, {"detect", "a.bmp", IS_FT_BMP8, &indexed},
        {"raw", "a.tif", IS_FT_TIFF, &rgb},
    };
    for (const Seed& s : seeds) {
        std::filesystem::create_directories(root / s.harness);
        s.picture->Save((root / s.harness / s.file).string(), s.type);
    }
    // GraphicsMagick formats carry a leading selector byte (see magick_fuzz.cpp).
    std::filesystem::create_directories(root / "magick");
    const std::pair<int, int> magick[] = {{0, IS_FT_PCX}, {0, IS_FT_PCX8}, {1, IS_FT_TGA}, {1, IS_FT_TGA8},
                                          {2, IS_FT_TGA32}, {3, IS_FT_WBMP}};
    int n = 0;
    for (const auto& [selector, type] : magick) {
        const std::string tmp = (root / "magick" / "tmp.img").string();
        const CISImageEx& p = type == IS_FT_TGA32 ? rgba : type == IS_FT_PCX8 || type == IS_FT_TGA8 ? indexed : rgb;
        if (p.Save(tmp, type) != IS_OK)
            continue;
        std::ifstream in(tmp, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(root / "magick" / ("s" + std::to_string(n++)), std::ios::binary);
        out.put(char(selector));
        out << bytes;
        std::filesystem::remove(tmp);
    }
    // EXIF: a JPEG whose first segment is an EXIF block with orientation 6.
    std::filesystem::create_directories(root / "exif");
    const unsigned char exif[] = {0xFF, 0xD8, 0xFF, 0xE1, 0, 42, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                  1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 0, 0, 0xFF, 0xD9};
    std::ofstream(root / "exif" / "o6.jpg", std::ios::binary).write(reinterpret_cast<const char*>(exif), sizeof exif);
    // Browser lists: two UTF-16 entries (one in the long-length form) and an 8-bit entry.
    std::filesystem::create_directories(root / "lists");
    std::string list = {2, 0, 0, 0, char(0xFF), char(0xFE), char(0xFF), 2, 'a', 0, '/', 0,
                        char(0xFF), char(0xFE), char(0xFF), char(0xFF), 0, 1};
    list += std::string(512, 'x');
    std::ofstream(root / "lists" / "fav", std::ios::binary) << list;
    std::ofstream(root / "lists" / "ansi", std::ios::binary) << std::string{1, 0, 0, 0, 3, 'C', ':', '\\'};
    return 0;
}
