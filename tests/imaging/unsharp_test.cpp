#include "imaging/ops/UnsharpMask.h"
#include "tests/imaging/support_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(ImagingOps, UnsharpSigmaFromRadius)
{
    EXPECT_NEAR(UnsharpSigma(1.5), 2.5 / std::sqrt(2 * std::log(255.0)), 1e-15);
    EXPECT_DOUBLE_EQ(UnsharpSigma(-3.5), UnsharpSigma(3.5));
}

TEST(ImagingOps, DericheBlurKeepsFlatAndSpreadsPeaks)
{
    std::vector<uint8_t> flat(17 * 13 * 3, 200), out(flat.size());
    ASSERT_TRUE(DericheGaussianBlur(flat.data(), out.data(), 17, 13, 3, UnsharpSigma(3.5)));
    for (uint8_t v : out)
        ASSERT_NEAR(int(v), 200, 1); // the edge continuation keeps a flat picture flat (up to truncation)
    std::vector<uint8_t> dot(21 * 21 * 3, 0);
    const size_t centre = (10 * 21 + 10) * 3;
    dot[centre] = 255;
    out.assign(dot.size(), 0);
    ASSERT_TRUE(DericheGaussianBlur(dot.data(), out.data(), 21, 21, 3, UnsharpSigma(3.5)));
    EXPECT_LT(out[centre], 255);
    EXPECT_GT(out[centre], out[centre + 3]);
    EXPECT_GT(out[centre + 3], 0);
    EXPECT_EQ(out[centre + 1], 0); // channels stay separate
    EXPECT_NEAR(int(out[centre + 3]), int(out[centre - 3]), 1);       // left and right alike
    EXPECT_NEAR(int(out[centre + 21 * 3]), int(out[centre - 21 * 3]), 1); // up and down alike
}

TEST(ImagingOps, UnsharpMaskAmountZeroAndEdges)
{
    auto px = PhotoLikeRGB(23, 19, 2);
    const auto orig = px;
    ASSERT_TRUE(UnsharpMask(px.data(), 23, 19, 1.5, 0.0));
    EXPECT_EQ(px, orig);
    // a step edge gets an overshoot on both sides
    std::vector<uint8_t> step(20 * 4 * 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c)
                step[(size_t(y) * 20 + size_t(x)) * 3 + size_t(c)] = x < 10 ? 60 : 180;
    ASSERT_TRUE(UnsharpMask(step.data(), 20, 4, 1.5, 1.0));
    EXPECT_LT(step[9 * 3], 60);
    EXPECT_GT(step[10 * 3], 180);
    // far from the edge: with σ = 0.75 the discrete kernel sums to 0.99989, so each of the two truncating
    // passes takes 60 down by one: blurred 58, sharpened 60 + (60 − 58) = 62
    EXPECT_EQ(step[0], 62);
    EXPECT_FALSE(UnsharpMask(nullptr, 3, 3, 1.5, 1.0));
    EXPECT_FALSE(UnsharpMask(step.data(), 0, 3, 1.5, 1.0));
}

TEST(ImagingOps, UnsharpMaskFastEqualsReference)
{
    for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 23}, std::pair{5, 67}, std::pair{130, 9}}) {
        for (auto [r, a] : {std::pair{1.5, 1.0}, std::pair{3.5, 0.5}, std::pair{1.5, double(1.4f)}}) {
            auto fast = RandomBytes(size_t(w) * size_t(h) * 3, uint32_t(w + 7 * h));
            auto ref = fast;
            ASSERT_TRUE(UnsharpMask(fast.data(), w, h, r, a));
            ASSERT_TRUE(UnsharpMaskReference(ref.data(), w, h, r, a));
            ASSERT_EQ(fast, ref) << w << "x" << h << " r " << r;
        }
    }
}

} // namespace
