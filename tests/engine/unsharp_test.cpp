// The unsharp mask of the preparation step (the imaging library's Deriche filter).
#include "imaging/ops/UnsharpMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(EnginePipeline, UnsharpMaskKeepsFlatAreasAndSteepensEdges)
{
    const int w = 21, h = 5;
    std::vector<uint8_t> flat(size_t(w) * h * 3, 100);
    // The blur of a constant is the same everywhere, borders included (the recursions start from the
    // continued edge value), and close to the constant: the recursive filter's gain at small sigma is a
    // little below one and each pass truncates, so flat areas may brighten by a level or two.
    std::vector<uint8_t> flatBlur(flat.size());
    for (double radius : {1.5, 3.5}) {
        ASSERT_TRUE(DericheGaussianBlur(flat.data(), flatBlur.data(), w, h, 3, UnsharpSigma(radius)));
        for (uint8_t v : flatBlur) {
            EXPECT_EQ(v, flatBlur[0]) << radius;
            EXPECT_NEAR(v, 100, 3) << radius;
        }
    }

    std::vector<uint8_t> edge(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                edge[(size_t(y) * w + x) * 3 + c] = x < w / 2 ? 50 : 200;
    std::vector<uint8_t> blurred(edge.size());
    ASSERT_TRUE(DericheGaussianBlur(edge.data(), blurred.data(), w, h, 3, UnsharpSigma(1.5)));
    const size_t left = (2 * w + w / 2 - 1) * 3, right = (2 * w + w / 2) * 3;
    EXPECT_GT(blurred[left], 50);  // the blur spreads the edge
    EXPECT_LT(blurred[right], 200);
    EXPECT_EQ(blurred[(2 * w) * 3], blurred[(2 * w + 1) * 3]); // far from the edge: flat again
    EXPECT_NEAR(blurred[(2 * w) * 3], 50, 3);
    std::vector<uint8_t> sharp = edge;
    ASSERT_TRUE(UnsharpMask(sharp.data(), w, h, 1.5, 1.0));
    EXPECT_LT(sharp[left], 50); // undershoot before the edge, overshoot after it
    EXPECT_GT(sharp[right], 200);
    // o + A (o - b), truncated: exactly the formula on the blurred bytes.
    EXPECT_EQ(sharp[left], uint8_t(std::max(0.0, std::trunc(50 + 1.0 * (50.0 - blurred[left])))));
}
