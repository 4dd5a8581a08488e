#include "neural/process/Simplify.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstddef>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// Spatial window radius and colour window of the mean shift, per pass: the colour window widens so later
// passes merge patches that the earlier ones left apart.
constexpr double kSpatialRadius = 6.0;
constexpr double kColourRadius = 18.0;
constexpr double kColourGrowth = 6.0;
constexpr double kColourRadiusMax = 48.0;
// Palette: kPaletteBase / passes colours, at least kPaletteMin, learnt from about kPaletteSamples pixels.
constexpr int kPaletteBase = 48;
constexpr int kPaletteMin = 6;
constexpr std::size_t kPaletteSamples = 40000;

} // namespace

void SimplifyPass(uint8_t* pixels, int width, int height, std::size_t stride, int pass)
{
    if (width <= 0 || height <= 0)
        return;
    cv::Mat picture(height, width, CV_8UC3, pixels, stride);
    cv::Mat flat;
    const double colour = std::min(kColourRadiusMax, kColourRadius + kColourGrowth * pass);
    cv::pyrMeanShiftFiltering(picture, flat, kSpatialRadius, colour, 0);
    flat.copyTo(picture);
}

int SimplifyPaletteSize(int passes)
{
    return std::max(kPaletteMin, kPaletteBase / std::max(1, passes));
}

void SimplifyPalette(uint8_t* pixels, int width, int height, std::size_t stride, int passes)
{
    if (width <= 0 || height <= 0 || passes <= 0)
        return;
    // The palette is learnt from an even sample of the pixels, so its cost stays flat for large pictures.
    const std::size_t count = std::size_t(width) * height;
    const std::size_t step = std::max<std::size_t>(1, count / kPaletteSamples);
    cv::Mat samples(int((count + step - 1) / step), 3, CV_32F);
    for (std::size_t i = 0, row = 0; i < count && int(row) < samples.rows; i += step, ++row) {
        const uint8_t* p = pixels + (i / width) * stride + 3 * (i % width);
        for (int c = 0; c < 3; ++c)
            samples.at<float>(int(row), c) = p[c];
    }
    const int k = std::min(SimplifyPaletteSize(passes), samples.rows);
    cv::Mat labels, centres;
    cv::setRNGSeed(12345);
    cv::kmeans(samples, k, labels, cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.5), 2,
               cv::KMEANS_PP_CENTERS, centres);
    std::vector<std::array<int, 3>> palette(std::size_t(centres.rows));
    for (int i = 0; i < centres.rows; ++i)
        for (int c = 0; c < 3; ++c)
            palette[std::size_t(i)][std::size_t(c)] = int(std::lround(centres.at<float>(i, c)));
    cv::parallel_for_(cv::Range(0, height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            uint8_t* row = pixels + std::size_t(y) * stride;
            for (int x = 0; x < width; ++x) {
                uint8_t* p = row + 3 * x;
                int best = 0, bestDistance = INT32_MAX;
                for (std::size_t i = 0; i < palette.size(); ++i) {
                    const int d0 = p[0] - palette[i][0], d1 = p[1] - palette[i][1], d2 = p[2] - palette[i][2];
                    const int d = d0 * d0 + d1 * d1 + d2 * d2;
                    if (d < bestDistance) {
                        bestDistance = d;
                        best = int(i);
                    }
                }
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::clamp(palette[std::size_t(best)][std::size_t(c)], 0, 255));
            }
        }
    });
}

void SimplifyFlatten(uint8_t* pixels, int width, int height, std::size_t stride, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        SimplifyPass(pixels, width, height, stride, pass);
    SimplifyPalette(pixels, width, height, stride, passes);
}

CFlatness MeasureFlatness(const uint8_t* pixels, int width, int height, std::size_t stride)
{
    CFlatness f;
    if (width <= 0 || height <= 0)
        return f;
    std::vector<uint32_t> colours;
    colours.reserve(std::size_t(width) * height);
    double energy = 0.0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + std::size_t(y) * stride;
        const uint8_t* below = y + 1 < height ? row + stride : nullptr;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            colours.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            for (int c = 0; c < 3; ++c) {
                if (x + 1 < width) {
                    const int d = int(p[3 + c]) - p[c];
                    if (std::abs(d) < kEdgeStep)
                        energy += double(d) * d;
                }
                if (below) {
                    const int d = int(below[3 * x + c]) - p[c];
                    if (std::abs(d) < kEdgeStep)
                        energy += double(d) * d;
                }
            }
        }
    }
    std::sort(colours.begin(), colours.end());
    f.distinctColours = std::size_t(std::unique(colours.begin(), colours.end()) - colours.begin());
    f.textureEnergy = energy / (double(width) * height);
    return f;
}
