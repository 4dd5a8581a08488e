#pragma once
// Deterministic random pictures for the tests that hold fast forms against their references.
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng() & 0xFF);
    return v;
}

// Smooth content with noise: closer to a photograph than pure noise, so envelopes and histograms vary.
inline std::vector<uint8_t> PhotoLikeRGB(int w, int h, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int base = (x * (c + 1) * 7 + y * (3 - c) * 5) % 256;
                const int noise = int(rng() % 41) - 20;
                const int s = base + noise;
                v[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
            }
    return v;
}
