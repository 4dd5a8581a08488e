#pragma once
// A non-owning view of pixel memory: what the imaging library hands to whoever draws it (the user
// interface wraps it into its own image type) and what drawing operations write into.
#include <cstddef>
#include <cstdint>

enum class EPixelFormat {
    Gray8,  // one byte a pixel
    RGB24,  // red, green, blue
    RGBA32, // red, green, blue, alpha
    BGRA32, // blue, green, red, alpha (the 32-bit device bitmap layout; QImage::Format_RGB32/ARGB32 in memory)
};

inline int BytesPerPixel(EPixelFormat f)
{
    switch (f) {
    case EPixelFormat::Gray8: return 1;
    case EPixelFormat::RGB24: return 3;
    case EPixelFormat::RGBA32:
    case EPixelFormat::BGRA32: return 4;
    }
    return 0;
}

// Row y starts at data + y × stride (rows top first; a bottom-up buffer has a negative stride).
struct CPixelView {
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
    EPixelFormat format = EPixelFormat::BGRA32;

    bool Valid() const { return data && width > 0 && height > 0; }
    uint8_t* Row(int y) const { return data + ptrdiff_t(y) * stride; }
};
