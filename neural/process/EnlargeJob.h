#pragma once
// One enlargement: a raw picture in, the 4x result out, in the input's channel order. The pixels arrive
// as the program writes them: three channels in the order B, G, R (one channel: grey; four: B, G, R, A).
// The network gets its own channel order; the alpha channel of a four-channel picture is enlarged with
// bicubic interpolation beside it. With simplify passes the picture is flattened before the network.
#include "imaging/Status.h"
#include "imaging/exchange/RawPixelFile.h"
#include "neural/process/ModelNames.h"
#include "neural/runtime/Upscaler.h"

#include <atomic>
#include <filesystem>
#include <functional>

// Percent done, 0 to 100, called on the calling thread whenever it changes.
using CPercentFn = std::function<void(int percent)>;

// Code of a result that would exceed the raw file size limit or cannot be allocated.
constexpr int kTooLarge = 12;

// Reads only the header of the raw file `input` and checks that its result at `scale` fits the raw
// format's limits, so an oversized picture is refused before its pixels are read.
CStatus CheckResultFits(const std::filesystem::path& input, int scale);

// Checks that the result of `in` fits the raw format's limits and reserves its memory.
CStatus PrepareResult(const CRawPixels& in, int scale, CRawPixels& out);

struct CEnlargeOptions {
    int passes = 0;                // simplify passes before the network; 0: none
    // The network predicts only the correction to the nearest-neighbour enlargement of its input (the
    // Real-CUGAN 4x networks end that way): its output is taken around 128 and added to that enlargement.
    bool addNearestInput = false;
};

// Adds the nearest-neighbour enlargement of `small` (w x h x 3) to `big` (w*scale x h*scale x 3), whose
// bytes hold corrections offset by kResidualOffset, saturating to 0..255.
void AddNearestInput(const uint8_t* small, int width, int height, std::size_t stride, int scale, uint8_t* big,
                     std::size_t bigStride);

// Runs the network over `in` into `out` (prepared by PrepareResult). `cancel` may be null.
// With addNearestInput the model entry the network was loaded from must carry outputOffset
// kResidualOffset, as FindModelName sets it.
CStatus EnlargePicture(CUpscaler& net, const CRawPixels& in, const CEnlargeOptions& options, CRawPixels& out,
                       const CPercentFn& percent, const std::atomic<bool>* cancel, const CRunOptions& runOptions);
