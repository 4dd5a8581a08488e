#pragma once
// Sampled channel histograms for the panel's histogram display: counts of the third, second and first
// byte of every sampled pixel and of the largest of the three (blue, green, red and maximum for RGB).
#include <array>
#include <cstddef>
#include <cstdint>

class CLUTfunc {
public:
    CLUTfunc();
    virtual ~CLUTfunc() = default;

    // Clears the tables; samples every 4th pixel of every 4th row (every 8th when height > 1000).
    void Count(const uint8_t* buffer, int width, int height, int bytesPerPixel);
    // Table 0: third byte, 1: second byte, 2: first byte, 3: maximum of the three.
    const std::array<uint32_t, 256>& Table(int index) const { return m_tables[size_t(index & 3)]; }
    static int SampleStep(int height) { return height <= 1000 ? 4 : 8; }

private:
    std::array<std::array<uint32_t, 256>, 4> m_tables{};
};
