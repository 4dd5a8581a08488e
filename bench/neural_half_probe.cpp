// Runs a network the way a half-precision GPU runtime does, to tell its precision apart from real
// differences: the reference operators compute one layer at a time in f32, and with --half the weights,
// the biases, the input and every layer's result are rounded to IEEE half precision (what fp16 storage
// keeps between layers). The whole picture is one tile, padded as asked.
//
//   neural_half_probe --net x.param --in in.ppm --out out.ppm [--half] [--pad N]
//                     [--edge reflect|replicate|zero] [--even] [--add-nearest] [--unsigned-store]
//                     [--pool-over all|picture] [--pool-frame N] [--stats] [--threads N] [--scale 4]
//     --pad N           picture pixels added on every side before the network (the network's result
//                       of them is cut off again); reflect mirrors about the edge pixel (d c b | a b c d)
//     --even            adds rows and columns at the bottom and right until both sides are even
//     --add-nearest     adds the nearest enlargement of the picture to the result (Real-CUGAN 4x)
//     --unsigned-store  stores results as an unsigned conversion of floor(v + 0.5) clamped to 0..255,
//                       so a negative value comes out as 255 (what a GPU's float-to-unsigned
//                       conversion does with it); default: rounded and clamped to 0..255
//     --pool-over picture  global average pools average only over the picture's own part of their
//                       input (without the padding); default: over all of it, as a runtime does that
//                       runs the padded picture as one tile
//     --pool-frame N    global average pools average over the picture widened by N pixels (and the
//                       --even rows), less what the network eats before the pool: with a wider --pad,
//                       the same averages as --pad N with pools over all of their input
//     --stats           prints per layer the largest magnitude and the samples beyond half's range
// Pictures are binary PPM (P6, 8 bits). Only picture-to-picture networks of 3 channels, 1/255 scaling.
#include "bench/neural_ppm.h"
#include "neural/runtime/NcnnLoader.h"
#include "neural/runtime/Shapes.h"
#include "neural/runtime/Tiling.h"
#include "neural/runtime/reference/RefOps.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using CPicture = CPpmPicture;

// Rounds to the nearest half-precision value (ties to even); beyond its range gives infinity.
float ToHalf(float v)
{
    return (float)(_Float16)v;
}

void RoundAll(std::vector<float>& v)
{
    for (float& x : v)
        x = ToHalf(x);
}

// Direct convolution in f32, vectorised along rows; the same sums as the reference operator, which
// would take minutes on the large networks.
void FastConvolution(const CLayer& L, const CTensor& in, CTensor& out)
{
    const int ic = in.shape.c, kh = L.kernelH, kw = L.kernelW, oh = out.shape.h, ow = out.shape.w;
#pragma omp parallel for schedule(dynamic)
    for (int o = 0; o < out.shape.c; ++o) {
        std::vector<float> acc((size_t)oh * ow, L.bias.empty() ? 0.0f : L.bias[o]);
        for (int c = 0; c < ic; ++c)
            for (int ky = 0; ky < kh; ++ky)
                for (int kx = 0; kx < kw; ++kx) {
                    const float wgt = L.weights[(((size_t)o * ic + c) * kh + ky) * kw + kx];
                    // Output columns whose input column lies inside the picture.
                    int x0 = 0, x1 = ow;
                    while (x0 < ow && x0 * L.strideW + kx - L.padLeft < 0)
                        ++x0;
                    while (x1 > x0 && (x1 - 1) * L.strideW + kx - L.padLeft >= in.shape.w)
                        --x1;
                    for (int y = 0; y < oh; ++y) {
                        const int iy = y * L.strideH + ky - L.padTop;
                        if (iy < 0 || iy >= in.shape.h)
                            continue;
                        const float* src = &in.data[((size_t)c * in.shape.h + iy) * in.shape.w];
                        float* dst = &acc[(size_t)y * ow];
                        if (L.strideW == 1) {
                            const float* s = src + kx - L.padLeft;
                            for (int x = x0; x < x1; ++x)
                                dst[x] += wgt * s[x];
                        } else {
                            for (int x = x0; x < x1; ++x)
                                dst[x] += wgt * src[x * L.strideW + kx - L.padLeft];
                        }
                    }
                }
        std::copy(acc.begin(), acc.end(), out.data.begin() + (size_t)o * oh * ow);
    }
    RefActivate(L, L.act, out);
}

int SourceIndex(int i, int n, const std::string& edge)
{
    if (i >= 0 && i < n)
        return i;
    if (edge == "replicate")
        return std::clamp(i, 0, n - 1);
    if (edge == "zero")
        return -1;
    // Reflection about the edge pixel, repeated for pads wider than the picture.
    const int period = 2 * (n - 1);
    if (period == 0)
        return 0;
    i = std::abs(i) % period;
    return i < n ? i : period - i;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> opt;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        if (k == "--half" || k == "--even" || k == "--add-nearest" || k == "--unsigned-store" || k == "--stats")
            opt[k] = "1";
        else if (i + 1 < argc)
            opt[k] = argv[++i];
    }
    if (!opt.count("--net") || !opt.count("--in") || !opt.count("--out")) {
        std::fprintf(stderr, "usage: neural_half_probe --net x.param --in in.ppm --out out.ppm [--half] [--pad N]\n"
                             "       [--edge reflect|replicate|zero] [--even] [--add-nearest] [--unsigned-store]\n"
                             "       [--pool-over all|picture] [--pool-frame N] [--stats] [--threads N] [--scale 4]\n");
        return 2;
    }
    const bool half = opt.count("--half") > 0, stats = opt.count("--stats") > 0;
    const int pad = opt.count("--pad") ? std::max(0, std::atoi(opt["--pad"].c_str())) : 0;
    const std::string edge = opt.count("--edge") ? opt["--edge"] : "reflect";
    omp_set_num_threads(opt.count("--threads") ? std::max(1, std::atoi(opt["--threads"].c_str())) : 1);

    std::string param = opt["--net"];
    CNetwork net;
    if (CStatus st = LoadNcnn(param, param.substr(0, param.size() - 6) + ".bin", net); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    CPicture pic;
    if (!ReadPpm(opt["--in"], pic)) {
        std::fprintf(stderr, "cannot read %s\n", opt["--in"].c_str());
        return 1;
    }
    const int extraH = opt.count("--even") ? pic.h % 2 : 0, extraW = opt.count("--even") ? pic.w % 2 : 0;
    CTensor input({3, pic.h + 2 * pad + extraH, pic.w + 2 * pad + extraW});
    for (int y = 0; y < input.shape.h; ++y)
        for (int x = 0; x < input.shape.w; ++x) {
            const int sy = SourceIndex(y - pad, pic.h, edge), sx = SourceIndex(x - pad, pic.w, edge);
            for (int k = 0; k < 3; ++k) {
                const float v = sy < 0 || sx < 0 ? 0.0f : pic.rgb[((size_t)sy * pic.w + sx) * 3 + k] / 255.0f;
                input.at(k, y, x) = half ? ToHalf(v) : v;
            }
        }

    std::vector<CShape> shapes;
    if (CStatus st = InferShapes(net, input.shape, shapes); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    if (half)
        for (CLayer& L : net.layers) {
            RoundAll(L.weights);
            RoundAll(L.bias);
            RoundAll(L.slopes);
        }
    const bool poolPicture = opt.count("--pool-over") && opt["--pool-over"] == "picture";
    const int poolFrame = opt.count("--pool-frame") ? std::max(0, std::atoi(opt["--pool-frame"].c_str())) : -1;
    std::vector<CPoolPlace> places;
    if (CStatus st = PlacePools(net, places); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    size_t poolIndex = 0;
    std::vector<CTensor> blobs(net.blobNames.size());
    std::vector<int> lastUse(net.blobNames.size(), -1);
    for (size_t i = 0; i < net.layers.size(); ++i)
        for (int b : net.layers[i].inputs)
            lastUse[b] = (int)i;
    for (size_t li = 0; li < net.layers.size(); ++li) {
        const CLayer& L = net.layers[li];
        std::vector<const CTensor*> in;
        for (int i : L.inputs)
            in.push_back(&blobs[i]);
        if (L.type == LayerType::Input)
            in.push_back(&input);
        CTensor out(shapes[L.outputs[0]]);
        if (L.type == LayerType::Convolution)
            FastConvolution(L, *in[0], out);
        else if (L.type == LayerType::GlobalAvgPool && (poolPicture || poolFrame >= 0)) {
            // The averaged part of the pool input: input pixel p sits at pool pixel (p - offset) * ratio.
            const CPoolPlace& pl = places[poolIndex++];
            const CTensor& t = *in[0];
            auto at = [&](double p, int n) { return std::clamp((int)std::lround((p - pl.offset) * pl.ratio), 0, n); };
            const double lo = poolFrame >= 0 ? pad - poolFrame + pl.offset : pad;
            const double hiY = poolFrame >= 0 ? pad + pic.h + extraH + poolFrame - pl.offset : pad + pic.h;
            const double hiX = poolFrame >= 0 ? pad + pic.w + extraW + poolFrame - pl.offset : pad + pic.w;
            const int y0 = at(lo, t.shape.h), y1 = at(hiY, t.shape.h);
            const int x0 = at(lo, t.shape.w), x1 = at(hiX, t.shape.w);
            for (int c = 0; c < t.shape.c; ++c) {
                double sum = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        sum += t.at(c, y, x);
                out.data[c] = (float)(sum / std::max(1, (y1 - y0) * (x1 - x0)));
            }
        }
        else
            RefForward(L, in, out);
        long long beyond = 0, notNumber = 0;
        float largest = 0;
        for (float& v : out.data) {
            if (half)
                v = ToHalf(v);
            if (std::isnan(v))
                ++notNumber;
            else if (std::fabs(v) > 65504.0f)
                ++beyond;
            else
                largest = std::max(largest, std::fabs(v));
        }
        if (stats)
            std::printf("%-24s %-14s largest %12.3f  beyond half %lld  not a number %lld\n", L.name.c_str(),
                        net.blobNames[L.outputs[0]].c_str(), largest, beyond, notNumber);
        blobs[L.outputs[0]] = std::move(out);
        for (int i : L.inputs)
            if (lastUse[i] == (int)li && i != net.output)
                blobs[i] = CTensor();
    }
    const CTensor& result = blobs[net.output];
    const int scale = opt.count("--scale") ? std::atoi(opt["--scale"].c_str()) : 4;
    if (scale < 1 || result.shape.c != 3 || result.shape.h % scale) {
        std::fprintf(stderr, "the network's output is not a picture enlarged by a whole factor\n");
        return 1;
    }
    // The network eats `border` input pixels on each side; the picture's result starts after the rest
    // of the padding.
    const int border = (input.shape.h - result.shape.h / scale) / 2;
    const int off = (pad - border) * scale;
    if (off < 0 || off + pic.h * scale > result.shape.h || off + pic.w * scale > result.shape.w) {
        std::fprintf(stderr, "padding %d is smaller than the border of %d the network eats\n", pad, border);
        return 1;
    }
    const bool nearest = opt.count("--add-nearest") > 0, unsignedStore = opt.count("--unsigned-store") > 0;
    CPicture outPic;
    outPic.w = pic.w * scale;
    outPic.h = pic.h * scale;
    outPic.rgb.resize((size_t)outPic.w * outPic.h * 3);
    long long negative = 0, above = 0;
    for (int y = 0; y < outPic.h; ++y)
        for (int x = 0; x < outPic.w; ++x)
            for (int k = 0; k < 3; ++k) {
                float v = result.at(k, y + off, x + off) * 255.0f;
                if (nearest)
                    v += pic.rgb[((size_t)(y / scale) * pic.w + x / scale) * 3 + k];
                v = std::floor(v + 0.5f);
                negative += v < 0;
                above += v > 255;
                uint8_t b;
                if (std::isnan(v))
                    b = 0;
                else if (unsignedStore)
                    b = v < 0 ? 255 : (uint8_t)std::min(v, 255.0f);
                else
                    b = (uint8_t)std::clamp(v, 0.0f, 255.0f);
                outPic.rgb[((size_t)y * outPic.w + x) * 3 + k] = b;
            }
    std::printf("input %dx%d padded to %dx%d  output %dx%d  samples below 0: %lld  above 255: %lld\n", pic.w, pic.h,
                input.shape.w, input.shape.h, outPic.w, outPic.h, negative, above);
    if (!WritePpm(opt["--out"], outPic)) {
        std::fprintf(stderr, "cannot write %s\n", opt["--out"].c_str());
        return 1;
    }
    return 0;
}
