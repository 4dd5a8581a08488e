#include "neural/runtime/Tiling.h"

#include "neural/runtime/Shapes.h"

#include <algorithm>
#include <cmath>

namespace {

// Geometry is read off the blob shapes at two input sizes.
constexpr int p = 96, q = 128;

CStatus ShapesAtTwoSizes(const CNetwork& net, std::vector<CShape>& a, std::vector<CShape>& b)
{
    if (CStatus st = InferShapes(net, {3, p, p}, a); !st)
        return st;
    return InferShapes(net, {3, q, q}, b);
}

} // namespace

CStatus AnalyseGeometry(const CNetwork& net, CNetGeometry& out)
{
    // Scale and border: out = scale * (in - 2 * border).
    std::vector<CShape> a, b;
    if (CStatus st = ShapesAtTwoSizes(net, a, b); !st)
        return st;
    const CShape oa = a[net.output], ob = b[net.output];
    if (oa.c != 3)
        return CStatus::Error("network gives " + std::to_string(oa.c) + " channels, not 3");
    const int dh = ob.h - oa.h;
    if (dh <= 0 || dh % (q - p) != 0 || ob.w - oa.w != dh)
        return CStatus::Error("network output does not grow by a whole factor with its input");
    out.scale = dh / (q - p);
    const int lost = out.scale * p - oa.h;
    if (lost < 0 || lost % (2 * out.scale) != 0 || oa.w != oa.h)
        return CStatus::Error("network output is not a centred multiple of its input");
    out.border = lost / (2 * out.scale);

    // Receptive field: each blob's reach in input pixels and its step in input pixels per blob pixel.
    std::vector<double> reach(net.blobNames.size(), 0.0), step(net.blobNames.size(), 1.0);
    out.global = false;
    for (const CLayer& L : net.layers) {
        double r = 0, s = 1;
        for (size_t i = 0; i < L.inputs.size(); ++i) {
            r = std::max(r, reach[L.inputs[i]]);
            s = i == 0 ? step[L.inputs[i]] : std::max(s, step[L.inputs[i]]);
        }
        switch (L.type) {
        case LayerType::Convolution:
            r += (std::max(L.kernelH, L.kernelW) - 1) / 2.0 * s;
            s *= std::max(L.strideH, L.strideW);
            break;
        case LayerType::Deconvolution:
            s /= std::max(L.strideH, L.strideW);
            r += (std::max(L.kernelH, L.kernelW) - 1) / 2.0 * s;
            break;
        case LayerType::Interp:
        case LayerType::PixelShuffle: s /= L.factor; break;
        case LayerType::GlobalAvgPool:
        case LayerType::InnerProduct: out.global = true; break;
        default: break;
        }
        for (int o : L.outputs) {
            reach[o] = r;
            step[o] = s;
        }
    }
    out.radius = (int)std::ceil(reach[net.output]) - out.border;
    out.radius = std::max(out.radius, 0);
    return CStatus::Ok();
}

std::vector<CTileOrigin> MakeTileGrid(int width, int height, int tileW, int tileH)
{
    std::vector<CTileOrigin> tiles;
    tileW = std::clamp(tileW, 1, width);
    tileH = std::clamp(tileH, 1, height);
    for (int y = 0;; y += tileH) {
        const int ty = std::min(y, height - tileH);
        for (int x = 0;; x += tileW) {
            tiles.push_back({std::min(x, width - tileW), ty, x, y});
            if (x + tileW >= width)
                break;
        }
        if (y + tileH >= height)
            break;
    }
    return tiles;
}

CStatus PlacePools(const CNetwork& net, std::vector<CPoolPlace>& out)
{
    out.clear();
    std::vector<CShape> a, b;
    if (CStatus st = ShapesAtTwoSizes(net, a, b); !st)
        return st;
    for (const CLayer& L : net.layers)
        if (L.type == LayerType::GlobalAvgPool) {
            const int in = L.inputs[0];
            CPoolPlace place;
            place.ratio = (double)(b[in].w - a[in].w) / (q - p);
            if (place.ratio <= 0)
                return CStatus::Error("layer " + L.name + ": pool input does not grow with the picture");
            place.offset = (p - a[in].w / place.ratio) / 2.0;
            out.push_back(place);
        }
    return CStatus::Ok();
}
