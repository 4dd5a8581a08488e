#include "imaging/ops/UnsharpMask.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

bool Apply(uint8_t* buffer, int width, int height, double radius, double amount, bool reference)
{
    if (!buffer || width <= 0 || height <= 0 || !std::isfinite(amount) || !std::isfinite(radius))
        return false;
    const size_t n = size_t(width) * size_t(height) * 3;
    // the blurred copy: written completely by the blur, so it is not cleared first
    std::unique_ptr<uint8_t[]> blurred(new (std::nothrow) uint8_t[n]);
    if (!blurred)
        return false;
    if (!DericheGaussianBlur(buffer, blurred.get(), width, height, 3, UnsharpSigma(radius), reference))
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
