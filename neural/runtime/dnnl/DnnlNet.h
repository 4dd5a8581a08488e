#pragma once
// A network compiled for oneDNN at one input size: every layer becomes a primitive (convolutions and
// deconvolutions with their activations and residual sums fused as post-ops, tensors kept in oneDNN's
// blocked layouts between layers and converted only at the edges), cheap layers run the plain
// reference operators, and all activations live in one arena whose buffers are reused as soon as their
// last reader ran. Build once per tile size, run many times.
#include "imaging/Status.h"
#include "neural/runtime/Network.h"
#include "neural/runtime/reference/Tensor.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

struct CDnnlOptions {
    bool bf16 = false;      // bf16 activations and weights in convolutions (f32 accumulation)
    bool winograd = true;   // Winograd for 3x3 stride-1 f32 convolutions where oneDNN has it
    bool fuse = true;       // fuse activations and residual sums into convolutions
    // With bf16: activations in the layout oneDNN's convolutions choose (channels-last, where its brgemm
    // kernels run, the AMX ones among them) instead of 16-channel blocks. Concatenations are then copied
    // (a convolution reading a channel window of a shared channels-last buffer runs only in oneDNN's
    // reference kernel) and chained residual sums are folded into the convolution before them.
    bool channelsLast = false;
    // Folder of prepared weights kept between runs (see PreparedCache.h); empty: prepare them every time.
    std::filesystem::path preparedFolder;
};

// True when a convolution output side suits oneDNN's Winograd kernel (see DnnlNet.cpp); the tiling
// grows inputs to such sides where it can.
bool WinogradFriendly(int side);

// Rough cost of a network's convolutions at the given blob shapes, as this executor runs them
// (Winograd counted at about half): lets the tiling choose among the input sizes a network accepts.
double ConvolutionCost(const CNetwork& net, const std::vector<CShape>& shapes);

class CDnnlNet {
public:
    ~CDnnlNet();
    CDnnlNet(const CDnnlNet&) = delete;
    CDnnlNet& operator=(const CDnnlNet&) = delete;

    static CStatus Build(const CNetwork& net, const CShape& input, const CDnnlOptions& options,
                         std::unique_ptr<CDnnlNet>& out);

    // `input` must have the shape given to Build; `output` receives the network's result.
    // Returns code CUpscaler::kCancelled when `cancel` became true between two layers.
    CStatus Run(const CTensor& input, CTensor& output, const std::atomic<bool>* cancel);
    // Finishes a run that RunToPool stopped, with the pool values set meanwhile.
    CStatus Continue(CTensor& output, const std::atomic<bool>* cancel);

    // Global average pools (squeeze-excitation blocks) see only one tile. To give every tile the
    // averages of the whole picture, run the tiles once per pool up to that pool; RunToPool adds the
    // pool's input over the window [y0,y1) x [x0,x1) (in the pool input's own pixels) to `sums` (one a
    // channel) and `count`; the means are then fixed with SetPoolValues before the next pass.
    // A picture that fits one tile needs no second pass: with `resume` the run goes on from where the
    // previous RunToPool stopped (the pool before this one; `input` is then not read).
    int poolCount() const;
    CStatus RunToPool(const CTensor& input, int pool, int y0, int y1, int x0, int x1, std::vector<double>& sums,
                      long long& count, const std::atomic<bool>* cancel, bool resume = false);
    void SetPoolValues(int pool, std::vector<float> values);   // empty: computed from the tile again

    // Called after each step of a run with the steps done and the steps of a whole run (empty: none).
    void SetStepCallback(std::function<void(int step, int steps)> callback);

    CShape outputShape() const;
    std::size_t arenaBytes() const;      // activations, after buffer reuse
    std::size_t unplannedBytes() const;  // what the activations would take without reuse

private:
    CDnnlNet();
    CStatus Result(CTensor& output) const;
    struct CImpl;
    std::unique_ptr<CImpl> m;
};
