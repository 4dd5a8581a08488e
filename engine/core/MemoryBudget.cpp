#include "engine/core/MemoryBudget.h"

#include "engine/pipeline/SizeRules.h"
#include "imaging/CISImageEx.h"
#include "imaging/ResultText.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace MemoryBudget {
namespace {

std::atomic<int64_t> g_injected{-1};

constexpr uint64_t kBytesPerPixel = 3;

uint64_t Pixels(uint64_t width, uint64_t height)
{
    return width * height;
}

std::string Amount(uint64_t bytes)
{
    char text[32];
    if (bytes >= 1000000000ull)
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    else
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

CStatus Check(unsigned width, unsigned height, uint64_t need)
{
    const uint64_t available = Available();
    if (available == 0 || need <= available)
        return CStatus::Ok();
    return CStatus::Error(int(IS_ERR_ALLOC), TooLargeText(width, height) + " (needs " + Amount(need) + ", " +
                                 Amount(available) + " available)");
}

} // namespace

uint64_t Available()
{
    if (const int64_t injected = g_injected.load(); injected >= 0)
        return uint64_t(injected);
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').front().toULongLong() * 1024;
    return 0;
}

void SetAvailableForTesting(std::optional<uint64_t> bytes)
{
    g_injected = bytes ? int64_t(*bytes) : -1;
}

uint64_t LoadNeed(unsigned width, unsigned height)
{
    // The decoder's buffer becomes the picture; a conversion to 24 bits or a rotation holds a second copy.
    return 2 * Pixels(width, height) * kBytesPerPixel;
}

uint64_t RunNeed(const CCatalogueEntry& entry, unsigned width, unsigned height, int largestSize, int largestSizeSim)
{
    if (entry.preScale == CPreScale::NoNeuralRun || width == 0 || height == 0)
        return 0;
    // The working copy: the source, twice each way for the doubling pre-scale.
    uint64_t ww = width, wh = height;
    if (entry.preScale == CPreScale::Double) {
        ww *= 2;
        wh *= 2;
    }
    const uint64_t working = Pixels(ww, wh) * kBytesPerPixel;
    // The neural result: four times the working copy each way, within the code's limit.
    int limit = largestSize;
    if (entry.limit == CSizeLimit::LargestSizeSim)
        limit = largestSizeSim;
    else if (entry.limit == CSizeLimit::Halving)
        limit = SizeRules::HalvingLimit(int(std::min<uint64_t>(ww, INT32_MAX / 4)), int(std::min<uint64_t>(wh, INT32_MAX / 4)));
    uint64_t rw = 4 * ww, rh = 4 * wh;
    const uint64_t longest = std::max(rw, rh);
    if (limit > 0 && longest > uint64_t(limit)) {
        rw = std::max<uint64_t>(1, rw * uint64_t(limit) / longest);
        rh = std::max<uint64_t>(1, rh * uint64_t(limit) / longest);
    }
    const uint64_t result = Pixels(rw, rh) * kBytesPerPixel;
    // The finishing's own buffers beside the result: the colour-and-contrast finish works on a float copy
    // (three floats a pixel), detail boosts on a quarter-size level, a return to the source size on a
    // copy of the source's size.
    uint64_t finishing = 0;
    switch (entry.finish) {
    case CFinish::None: break;
    case CFinish::DetailBoost: finishing = result / 2; break;
    case CFinish::DetailBoostBackToSource: finishing = result / 2 + Pixels(width, height) * kBytesPerPixel; break;
    case CFinish::ColourAndContrast: finishing = result * 4; break;
    }
    return working + result + finishing;
}

CStatus CheckLoad(unsigned width, unsigned height)
{
    return Check(width, height, LoadNeed(width, height));
}

CStatus CheckRun(const CCatalogueEntry& entry, unsigned width, unsigned height, int largestSize, int largestSizeSim)
{
    return Check(width, height, RunNeed(entry, width, height, largestSize, largestSizeSim));
}

} // namespace MemoryBudget
