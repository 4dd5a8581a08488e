#pragma once
// The histogram window's numbers: the two smoothing passes over the count tables, the scale and the
// per-pixel tinting of the bars over a checkerboard.
#include <QImage>
#include <array>
#include <cstdint>

namespace HistogramMaths {

// Two smoothing passes over each of the tables (in place), bins 0 .. n-1; returns the maxima
// (each at least 1).
std::array<uint32_t, 3> Smooth(std::array<uint32_t*, 3> tables, int n);
// One pass over one table: table[i] = (table[i] + table[i+1]) >> 1 for i < n-1, then the last bin
// with its lower neighbour, then the last bin found above 0 (`note`, updated) with its lower neighbour
// (bin 0 with bin 1).
void SmoothPass(uint32_t* table, int n, int& note);

// The checkerboard cell index of a coordinate: the first cell is f pixels, every following f + 1.
int CheckerCell(int coordinate, int f);
// Background colour of pixel (x, y), y counted from the bottom; the bottom-left cell is RGB(113,113,113).
QRgb CheckerColour(int x, int y, int width);
// Table bin shown in column x of a window w pixels wide: trunc(255.0 / w * x), limited to 0 .. n.
int ColumnBin(int x, int width, int n);
// Tint a pixel for one channel (0 the first table drawn red, 1 green, 2 blue) at row y with bar height h.
QRgb Tint(QRgb pixel, int channel, int y, int h);

// Renders the bars of the three (already smoothed) tables into a w x h picture, top row first.
QImage Render(int width, int height, std::array<const uint32_t*, 3> tables, int n,
              std::array<uint32_t, 3> maxima);

}  // namespace HistogramMaths
