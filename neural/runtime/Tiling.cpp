#include "neural/runtime/Tiling.h"

#include "neural/runtime/Shapes.h"
#include "neural/runtime/dnnl/DnnlNet.h"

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

namespace {

constexpr int kMaxFarGrowth = 6;   // more mirrored pixels at a far edge for a faster size

struct CAxisPlan {
    int tile = 0;    // picture pixels a tile covers along the axis
    int input = 0;   // network input along the axis
    int far = 0;     // context beyond the picture's far edge (right or bottom)
};

class CAxisPlanner {
public:
    explicit CAxisPlanner(const CTilingRequest& r)
        : m_r(r), m_context(r.overlap + r.border), m_edgeContext(r.edge + r.border)
    {
    }

    CAxisPlan Plan(int size) const
    {
        CAxisPlan a;
        a.far = FarContext(size);
        a.tile = Balanced(size);
        if (a.tile >= size) {
            a.input = size + m_edgeContext + a.far;
            return a;
        }
        // Slightly larger tiles keep their count (smaller ones might need one more).
        for (int t = a.tile; t < size && t < a.tile + 16; ++t)
            if (Fast(t + 2 * m_context)) {
                a.tile = t;
                break;
            }
        a.input = a.tile + 2 * m_context;
        return a;
    }

    // Where a tile's network input starts along the axis: tiles at the picture's edges start
    // `edgeContext` before it or end `far` after it and take the rest of their context from inside.
    int InputStart(int t, const CAxisPlan& a, int size) const
    {
        if (a.tile >= size || t <= 0)
            return -m_edgeContext;
        if (t + a.tile >= size && m_r.align == 1)
            return size + a.far - a.input;
        return t - m_context;
    }

private:
    // Networks that keep the input's size through their convolutions run them several times faster at
    // some sizes than at others; the enlarged layers count too.
    bool Fast(int n) const
    {
        return !m_r.tune || (WinogradFriendly(n) && WinogradFriendly(2 * n) && WinogradFriendly(4 * n));
    }

    int FarContext(int size) const
    {
        int g = 0;
        while (g < kMaxFarGrowth && m_r.edge + g < m_r.overlap && !Fast(size + 2 * m_edgeContext + g))
            ++g;
        return Fast(size + 2 * m_edgeContext + g) ? m_edgeContext + g : m_edgeContext;
    }

    // A strided network sees the picture on a grid of `align` pixels: tiles that start on that grid
    // compute what the whole picture would, so tiles are cut in multiples of it.
    int Balanced(int size) const
    {
        const int side = std::max(1, m_r.side);
        const int n = (size + side - 1) / side;
        const int tile = (size + n - 1) / n;
        return n == 1 ? size : std::min(size, (tile + m_r.align - 1) / m_r.align * m_r.align);
    }

    const CTilingRequest& m_r;
    int m_context, m_edgeContext;
};

} // namespace

CTilePlan PlanTiles(const CTilingRequest& request)
{
    CTilePlan plan;
    if (request.width <= 0 || request.height <= 0)
        return plan;
    const CAxisPlanner planner(request);
    const CAxisPlan ax = planner.Plan(request.width), ay = planner.Plan(request.height);
    plan.tileW = ax.tile;
    plan.tileH = ay.tile;
    plan.inputW = ax.input;
    plan.inputH = ay.input;
    for (const CTileOrigin& o : MakeTileGrid(request.width, request.height, ax.tile, ay.tile)) {
        CTile t;
        // Strided networks keep every tile on their grid: the last ones reach past the picture (the
        // picture mirrored) instead of moving inward, and only their part inside the picture is written.
        t.x = request.align > 1 ? o.ownX : o.x;
        t.y = request.align > 1 ? o.ownY : o.y;
        t.ownX = o.ownX;
        t.ownY = o.ownY;
        t.inX = planner.InputStart(t.x, ax, request.width);
        t.inY = planner.InputStart(t.y, ay, request.height);
        plan.tiles.push_back(t);
    }
    return plan;
}
