/*
 * Fills the four 256-entry count tables from a sparse grid: every SampleStep(height)-th pixel of
 * every SampleStep(height)-th row, reading its first three bytes.
 */
#include "imaging/curves/LUTfunc.h"

#include <algorithm>

CLUTfunc::CLUTfunc()
{
    for (int t = 0; t < 3; ++t)
        for (uint32_t i = 0; i < 256; ++i)
            m_tables[size_t(t)][i] = i;
}

void CLUTfunc::Count(const uint8_t* buffer, int width, int height, int bytesPerPixel)
{
    for (auto& t : m_tables)
        t.fill(0);
    // Bad input leaves all tables zeroed.
    if (!buffer || width <= 0 || height <= 0 || bytesPerPixel < 3)
        return;
    const int s = SampleStep(height);
    for (int y = 0; y < height; y += s)
        for (int x = 0; x < width; x += s) {
            const uint8_t* p = buffer + (size_t(y) * size_t(width) + size_t(x)) * size_t(bytesPerPixel);
            ++m_tables[0][p[2]];
            ++m_tables[1][p[1]];
            ++m_tables[2][p[0]];
            ++m_tables[3][std::max({p[0], p[1], p[2]})];
        }
}
