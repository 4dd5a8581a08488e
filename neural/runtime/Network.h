#pragma once
// The engine's own description of a network, independent of the file format it came from: layers in
// execution order, each reading and writing numbered blobs, weights already in f32. The loaders produce
// it; the reference and the oneDNN executors consume it.
#include <string>
#include <vector>

enum class LayerType {
    Input,
    Convolution,
    Deconvolution,
    InnerProduct,
    PReLU,
    ReLU,         // alpha = negative slope (0 = plain ReLU)
    Sigmoid,
    Eltwise,      // op: 0 product, 1 sum (with coeffs), 2 max
    BinaryOp,     // op: 0 add, 1 sub, 2 mul, 3 div, 4 max, 5 min; one blob + scalar or two blobs
    Concat,       // along channels
    Interp,       // nearest neighbour, integer factors
    PixelShuffle, // mode 0: channel = c*r*r + i*r + j (PyTorch); mode 1: (i*r + j)*C + c (depth-to-space)
    Crop,         // spatial window: top, left, height and width from the input size
    GlobalAvgPool,
    Scale,        // per-channel scale and optional bias
};

// Activation fused into a producing layer.
enum class Activation { None, ReLU, LeakyReLU, Sigmoid, PReLU };

struct CLayer {
    LayerType type = LayerType::Input;
    std::string name;
    std::vector<int> inputs, outputs;   // blob ids

    // Convolution, Deconvolution, InnerProduct
    int outChannels = 0, kernelH = 1, kernelW = 1, strideH = 1, strideW = 1;
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    std::vector<float> weights;         // conv and deconv: [out][in][kh][kw]; inner product: [out][in]
    std::vector<float> bias;            // empty = no bias; Scale: the bias
    Activation act = Activation::None;
    float actAlpha = 0.0f;              // LeakyReLU slope
    std::vector<float> slopes;          // PReLU slopes (one, or one a channel); Scale: the scales

    // Eltwise and BinaryOp
    int op = 0;
    std::vector<float> coeffs;          // Eltwise sum coefficients (empty = all one)
    bool withScalar = false;
    float scalar = 0.0f;

    // Interp, PixelShuffle
    int factor = 1;
    int mode = 0;

    // Crop: removes cropTop/cropLeft at the start and cropBottom/cropRight at the end
    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
};

struct CNetwork {
    std::vector<CLayer> layers;
    std::vector<std::string> blobNames;
    int input = -1;   // blob id of the picture
    int output = -1;  // blob id of the result
};

// Shape of one blob: channels x height x width (a vector of channels has height = width = 1).
struct CShape {
    int c = 0, h = 0, w = 0;
    bool operator==(const CShape&) const = default;
    long long count() const { return (long long)c * h * w; }
};
