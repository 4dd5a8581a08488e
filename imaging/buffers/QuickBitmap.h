#pragma once
// The program's drawing bitmap: 32 bits a pixel in the order blue, green, red, alpha, rows stored bottom
// row first (a device-independent bitmap with a positive height), plus its 40-byte information header.
// Windows draw it directly; View() hands the pixels to the user interface without copying, and
// imaging/buffers/QuickBitmapQt.h (Qt users only) wraps it into a QImage.
#include "imaging/buffers/PixelView.h"

#include <array>
#include <cstdint>
#include <vector>

class CQuickBitmap {
public:
    CQuickBitmap() = default;
    virtual ~CQuickBitmap() = default;

    // Keeps the memory when the size is unchanged and clears it; otherwise allocates anew (all 0).
    // Allocation failure throws std::bad_alloc. Sizes of 0 or less release the bitmap.
    void Create(int width, int height);
    // Create, then fill from a packed top-down RGB buffer (destination memory row i = source row
    // height − 1 − i; alpha 255).
    void FromRGB(const uint8_t* buffer, int width, int height);
    void CopyFrom(const CQuickBitmap& other);
    // colour in the COLORREF layout (red in bits 0–7, green 8–15, blue 16–23).
    void Fill(uint32_t colour, uint8_t alpha);
    // Copies the pixels one to one onto a 32-bit BGRA surface at (x, y), clipped to the surface.
    void Draw(const CPixelView& surface, int x, int y) const;
    bool IsValid() const { return !m_pixels.empty() && m_width > 0 && m_height > 0; }
    void Release();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Raw pixel memory, bottom row first.
    uint8_t* Bits() { return m_pixels.data(); }
    const uint8_t* Bits() const { return m_pixels.data(); }
    size_t ByteCount() const { return m_pixels.size(); }
    // The 40-byte bitmap information header (little-endian), for hand-over to a device bitmap.
    const std::array<uint8_t, 40>& InfoHeader() const { return m_header; }
    // Top-down view of the pixels (negative stride), format BGRA32.
    CPixelView View() const;
    // Increases whenever the pixels may have changed: a cached device bitmap of another generation is stale.
    uint64_t Generation() const { return m_generation; }

private:
    void WriteHeader();
    std::vector<uint8_t> m_pixels;
    std::array<uint8_t, 40> m_header{};
    int m_width = 0;
    int m_height = 0;
    uint64_t m_generation = 0;
};
