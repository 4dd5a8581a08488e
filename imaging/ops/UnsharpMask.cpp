#include "imaging/ops/UnsharpMask.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

bool Apply(uint8_t* buffer, int width, int height, double radius, double amount, bool reference)
{
    if (!buffer || width <= 0 || height <= 0 || !std::isfinite(amount) || !std::isfinite(radius))
        return false;
    const size_t n = size_t(width) * size_t(height) * 3;
    std::vector<uint8_t> blurred;
    try {
        blurred.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!DericheGaussianBlur(buffer, blurred.data(), width, height, 3, UnsharpSigma(radius), reference))
        return false;
    // out = trunc(o + A × (o − b)) clamped; the products A × d are formed once per difference d
    double product[511];
    for (int d = -255; d <= 255; ++d)
        product[d + 255] = amount * double(d);
    for (size_t i = 0; i < n; ++i) {
        const int o = buffer[i];
        const double r = double(o) + product[o - int(blurred[i]) + 255];
        buffer[i] = uint8_t(r <= 0.0 ? 0 : (r >= 255.0 ? 255 : int(r)));
    }
    return true;
}

} // namespace

bool UnsharpMask(uint8_t* buffer, int width, int height, double radius, double amount)
{
    return Apply(buffer, width, height, radius, amount, false);
}

bool UnsharpMaskReference(uint8_t* buffer, int width, int height, double radius, double amount)
{
    return Apply(buffer, width, height, radius, amount, true);
}
