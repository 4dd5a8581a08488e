#pragma once
// Signed 16-bit three-channel picture, rows top first, channels interleaved: one pyramid level.
#include <cstddef>
#include <cstdint>
#include <memory>

class CIntImage {
public:
    CIntImage() = default;
    virtual ~CIntImage() = default;
    CIntImage(CIntImage&&) noexcept = default;
    CIntImage& operator=(CIntImage&&) noexcept = default;

    // Releases and allocates Width × Height × 3 samples (contents undefined); false on failure.
    bool Allocate(int width, int height);
    // Allocates when the size differs; samples = the bytes.
    bool LoadRGB8(const uint8_t* buffer, int width, int height);
    // Only for a matching size: each byte = the sample clamped to 0 … 255.
    bool StoreRGB8(uint8_t* buffer, int width, int height) const;
    void Release();

    bool Empty() const { return !m_samples; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    static constexpr int Channels() { return 3; }
    int16_t* Data() { return m_samples.get(); }
    const int16_t* Data() const { return m_samples.get(); }
    int16_t* Row(int y) { return m_samples.get() + size_t(y) * size_t(m_width) * 3; }
    const int16_t* Row(int y) const { return m_samples.get() + size_t(y) * size_t(m_width) * 3; }

private:
    std::unique_ptr<int16_t[]> m_samples;
    int m_width = 0;
    int m_height = 0;
};
