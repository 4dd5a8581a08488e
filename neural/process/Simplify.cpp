#include "neural/process/Simplify.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// Spatial window radius and colour window of the mean shift, per pass: the colour window widens so later
// passes merge patches that the earlier ones left apart.
constexpr double kSpatialRadius = 5.0;
constexpr double kColourRadius = 18.0;
constexpr double kColourGrowth = 4.0;
constexpr double kColourRadiusMax = 40.0;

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

void SimplifyFlatten(uint8_t* pixels, int width, int height, std::size_t stride, int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        SimplifyPass(pixels, width, height, stride, pass);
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
