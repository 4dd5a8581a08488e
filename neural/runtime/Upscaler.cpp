// The upscaler: loads a network, then runs it tile by tile over a picture. Every tile has the same
// size (edge tiles are moved inward), so one compiled plan serves the whole picture; the tile reads
// extra pixels on each side (outside the picture, the picture mirrored about its edge pixels) and only
// its centre is written, so no seam shows.
#include "neural/runtime/Upscaler.h"

#include "neural/runtime/NcnnLoader.h"
#include "neural/runtime/Shapes.h"
#include "neural/runtime/TfjsLoader.h"
#include "neural/runtime/Tiling.h"
#include "neural/runtime/dnnl/DnnlNet.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace {

constexpr std::size_t kDefaultBudget = 1ull << 30;
constexpr int kMaxTile = 512;
constexpr int kMinTile = 16;
// Tile seams get this much real context at most: realesrgan-x4plus, whose receptive field reaches far
// wider, differs from the one-piece result at seams by up to 17 levels with 16 pixels, 2 with 32.
constexpr int kDefaultOverlapCap = 32;
constexpr int kDefaultEdgePad = 10;
constexpr int kMaxFarGrowth = 6;   // more mirrored pixels at a far edge for a faster size
constexpr int kMaxFinePasses = 100000;
constexpr int kMaxPictureSide = 1 << 16;

int InputAlignment(const CNetwork& net);

// Outside the picture, tiles see it mirrored about its edge pixels (... c b | a b c ... | x y | x w ...),
// as these networks' own tools pad it; far beyond a small picture the mirror repeats.
int MirrorIndex(int i, int n)
{
    if (n <= 1)
        return 0;
    const int period = 2 * (n - 1);
    int k = i % period;
    if (k < 0)
        k += period;
    return k < n ? k : period - k;
}

class CNetworkUpscaler final : public CUpscaler {
public:
    CNetworkUpscaler(CModelEntry entry, CNetwork net, CNetGeometry geo, std::vector<CPoolPlace> pools)
        : m_entry(std::move(entry)), m_net(std::move(net)), m_geo(geo), m_pools(std::move(pools)),
          m_align(InputAlignment(m_net))
    {
    }

    int scale() const override { return m_geo.scale; }

    CStatus Run(const uint8_t* pixels, int width, int height, std::size_t stride, bool inputIsBGR, uint8_t* out,
                std::size_t outStride, const CProgressFn& progress, const std::atomic<bool>* cancel,
                const CRunOptions& options) override
    {
        if (!pixels || !out || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
            return CStatus::Error(2, "empty or oversized picture");
        if (stride < (std::size_t)width * 3 || outStride < (std::size_t)width * m_geo.scale * 3)
            return CStatus::Error(2, "row stride smaller than a row");
        omp_set_num_threads(options.threads > 0 ? options.threads : omp_get_num_procs());
        CDnnlOptions dopt;
        dopt.bf16 = options.precision == CRunOptions::Precision::BF16 && CpuHasBf16();
        dopt.preparedFolder = options.preparedFolder;

        // Tiles overlap by `overlap` picture pixels so seams vanish; at the picture's own edges a tile
        // sees `edge` mirrored pixels instead (the convention of these networks' own tools).
        // Strided networks keep both equal so every tile stays on their grid.
        const int overlap = m_entry.overlap > 0 ? m_entry.overlap : std::min(m_geo.radius, kDefaultOverlapCap);
        const int edge = m_entry.overlap > 0 || m_align > 1 ? overlap : std::min(overlap, kDefaultEdgePad);
        const int context = overlap + m_geo.border, edgeContext = edge + m_geo.border;
        // Networks that keep the input's size through their convolutions run them several times faster
        // at some sizes than at others (see WinogradFriendly; the enlarged layers count too). A side cut
        // into one tile reaches such a size through a few more mirrored pixels at its far edge (right or
        // bottom; at most six more, never beyond `overlap`); the same far edge is used whatever the
        // tiles, so the picture's edges look alike however it is cut. Tiles of longer sides are cut to
        // such sizes.
        const bool tune = m_geo.border == 0 && m_align == 1 && !dopt.bf16;
        auto fast = [&](int n) {
            return !tune || (WinogradFriendly(n) && WinogradFriendly(2 * n) && WinogradFriendly(4 * n));
        };
        auto farPad = [&](int size) {
            int g = 0;
            while (g < kMaxFarGrowth && edge + g < overlap && !fast(size + 2 * edgeContext + g))
                ++g;
            return fast(size + 2 * edgeContext + g) ? edgeContext + g : edgeContext;
        };
        const int farX = farPad(width), farY = farPad(height);
        auto inputSide = [&](int& tile, int size, int far) {
            if (tile >= size)
                return size + edgeContext + far;
            // Slightly larger tiles keep their count (smaller ones might need one more).
            for (int t = tile; t < size && t < tile + 16; ++t)
                if (fast(t + 2 * context)) {
                    tile = t;
                    break;
                }
            return tile + 2 * context;
        };
        const std::size_t budget = options.memoryBudget ? options.memoryBudget : kDefaultBudget;
        int side = m_entry.tileSize > 0 ? std::clamp(m_entry.tileSize, kMinTile, 4096) : kMaxTile;
        CDnnlNet* plan = nullptr;
        int tileW = 0, tileH = 0;
        int inH = 0, inW = 0;
        for (int attempt = 0;; ++attempt) {
            // As few tiles as the side allows, all of one size: a 512-pixel side under a 434-pixel
            // limit becomes two tiles of 256, not two of 434 that overlap by 356. A strided network
            // sees the picture on a grid of `m_align` pixels: tiles that start on that grid compute
            // what the whole picture would, so cut tiles in multiples of it.
            auto balanced = [&](int size) {
                const int n = (size + side - 1) / side;
                const int tile = (size + n - 1) / n;
                return n == 1 ? size : std::min(size, (tile + m_align - 1) / m_align * m_align);
            };
            tileW = balanced(width);
            tileH = balanced(height);
            const int needH = inputSide(tileH, height, farY), needW = inputSide(tileW, width, farX);
            if (CStatus st = AlignedInput(needH, needW, inH, inW); !st)
                return st;
            CStatus st = Plan(inH, inW, dopt, plan);
            if (!st)
                return st;
            if (plan->arenaBytes() <= budget || side <= kMinTile || attempt >= 4)
                break;
            // Activations grow with the tile's area: shrink its side by the square root of the excess.
            const int current = std::max(tileW, tileH);
            const double shrink = std::sqrt((double)budget / plan->arenaBytes()) * 0.95;
            const int next = std::max(kMinTile, (int)((current + 2 * context) * shrink) - 2 * context);
            if (next >= current)
                break;
            side = next;
        }

        auto tiles = MakeTileGrid(width, height, tileW, tileH);
        if (m_align > 1) {
            // Keep every tile on the grid: the last ones reach past the picture (the picture mirrored)
            // instead of moving inward, and only their part inside the picture is written.
            for (CTileOrigin& t : tiles) {
                t.x = t.ownX;
                t.y = t.ownY;
            }
        }
        const int s = m_geo.scale;
        // Network channel k reads source byte map[k] of a pixel and writes it back there.
        const bool swap = inputIsBGR != m_entry.networkIsBGR;
        const int map[3] = {swap ? 2 : 0, 1, swap ? 0 : 2};
        // Where a tile's network input starts, in picture pixels along one axis: tiles at the picture's
        // edges start `edgeContext` before it or end `far` after it and take the rest of their context
        // from inside.
        auto inputStart = [&](int t, int tile, int size, int in, int far) {
            if (tile >= size || t <= 0)
                return -edgeContext;
            if (t + tile >= size && m_align == 1)
                return size + far - in;
            return t - context;
        };
        CTensor in({3, inH, inW}), result;
        int inX = 0, inY = 0;   // the current tile's input start
        std::vector<int> columns(inW);
        auto fill = [&](const CTileOrigin& t) {
            inX = inputStart(t.x, tileW, width, inW, farX);
            inY = inputStart(t.y, tileH, height, inH, farY);
            for (int x = 0; x < inW; ++x)
                columns[x] = MirrorIndex(inX + x, width);
#pragma omp parallel for schedule(static)
            for (int y = 0; y < in.shape.h; ++y) {
                const uint8_t* row = pixels + (std::size_t)MirrorIndex(inY + y, height) * stride;
                for (int x = 0; x < in.shape.w; ++x) {
                    const uint8_t* px = row + (std::size_t)columns[x] * 3;
                    for (int k = 0; k < 3; ++k)
                        in.at(k, y, x) = px[map[k]] * m_entry.inputScale + m_entry.inputOffset;
                }
            }
        };
        // Networks with global pools must see the whole picture through them: one pass over the tiles
        // per pool sums that pool's input over the part of the picture each tile alone covers (with the
        // picture's padding at its edges) and fixes the picture's means before the next pass.
        const int pools = plan->poolCount();
        if (pools != (int)m_pools.size())
            return CStatus::Error("network pools do not match their placement");
        // A picture in one tile runs once: each pass stops at its pool and the next goes on from there.
        const bool oneTile = tiles.size() == 1;
        const int total = oneTile ? 1 : (int)tiles.size() * (pools + 1);
        int done = 0;
        // Progress moves between layers: each tile pass counts kProgressPerPass units.
        const int unit = total > kMaxFinePasses ? 1 : kProgressPerPass;
        if (progress)
            progress(0, total * unit);
        struct CStepReport {
            CDnnlNet* plan;
            ~CStepReport() { plan->SetStepCallback({}); }
        } stepReport{plan};
        if (progress && unit > 1)
            plan->SetStepCallback([&](int step, int steps) {
                progress(done * unit + (int)((long long)step * unit / std::max(1, steps)), total * unit);
            });
        for (int k = 0; k < pools; ++k)
            plan->SetPoolValues(k, {});
        for (int k = 0; k < pools; ++k) {
            std::vector<double> sums;
            long long count = 0;
            const CPoolPlace& pl = m_pools[k];
            // Pool pixel of a picture position in the current tile's input.
            auto at = [&](double picture, int inputStart) {
                return (int)std::lround((picture - inputStart - pl.offset) * pl.ratio);
            };
            // The part of the picture a tile's pool window covers along one axis: its own part, and at
            // the picture's edges also what the network keeps there of a picture padded by `border`
            // mirrored pixels (odd sides made even first), as Real-CUGAN's own tools average it.
            auto window = [&](int own, int tile, int size, double& from, double& to) {
                from = own <= 0 ? -m_geo.border + pl.offset : own;
                to = own + tile >= size ? size + size % 2 + m_geo.border - pl.offset : own + tile;
            };
            for (const CTileOrigin& t : tiles) {
                const bool resume = oneTile && k > 0;
                if (!resume)
                    fill(t);
                // The tile's own part, in the coordinates of its network input.
                double y0, y1, x0, x1;
                window(t.ownY, tileH, height, y0, y1);
                window(t.ownX, tileW, width, x0, x1);
                if (CStatus st = plan->RunToPool(in, k, at(y0, inY), at(y1, inY), at(x0, inX), at(x1, inX), sums,
                                                 count, cancel, resume);
                    !st)
                    return st;
                if (!oneTile && ++done && progress)
                    progress(done * unit, total * unit);
            }
            std::vector<float> mean(sums.size());
            for (size_t i = 0; i < sums.size(); ++i)
                mean[i] = (float)(sums[i] / std::max(1LL, count));
            plan->SetPoolValues(k, std::move(mean));
        }
        for (const CTileOrigin& t : tiles) {
            if (cancel && cancel->load())
                return CStatus::Error(kCancelled, "cancelled");
            if (oneTile && pools > 0) {
                if (CStatus st = plan->Continue(result, cancel); !st)
                    return st;
            } else {
                fill(t);
                if (CStatus st = plan->Run(in, result, cancel); !st)
                    return st;
            }
            // The result starts at input pixel inX + border (times the scale); the tile's part of the
            // picture starts `offX` input pixels after that.
            const int offX = t.x - inX - m_geo.border, offY = t.y - inY - m_geo.border;
            const int rows = std::min(tileH, height - t.y) * s, cols = std::min(tileW, width - t.x) * s;
#pragma omp parallel for schedule(static)
            for (int y = 0; y < rows; ++y) {
                uint8_t* row = out + (std::size_t)(t.y * s + y) * outStride + (std::size_t)t.x * s * 3;
                for (int x = 0; x < cols; ++x)
                    for (int k = 0; k < 3; ++k) {
                        float r = result.at(k, y + offY * s, x + offX * s);
                        if (m_entry.addsNearestInput)
                            r += in.at(k, t.y - inY + y / s, t.x - inX + x / s);
                        const float v = r * m_entry.outputScale + m_entry.outputOffset;
                        // Written so that a value that is not a number becomes 0.
                        row[x * 3 + map[k]] = (uint8_t)std::lround(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
                    }
            }
            ++done;
            if (progress)
                progress(done * unit, total * unit);
        }
        for (int k = 0; k < pools; ++k)
            plan->SetPoolValues(k, {});
        return CStatus::Ok();
    }

private:
    // Networks that reduce and enlarge inside (the U-Nets of Real-CUGAN) only accept inputs whose sides
    // fit their strides. Grows the input at the bottom and right, where the tile reads further picture
    // (or the mirrored picture) that is never written out, to a size at which every blob's shape is
    // consistent and the convolutions cost least.
    CStatus AlignedInput(int h, int w, int& alignedH, int& alignedW) const
    {
        constexpr int kMaxGrowth = 16;
        std::vector<CShape> shapes;
        CStatus first;
        double best = 0;
        for (int grow = 0; grow < kMaxGrowth * kMaxGrowth; ++grow) {
            const int dh = grow / kMaxGrowth, dw = grow % kMaxGrowth;
            CStatus st = InferShapes(m_net, {3, h + dh, w + dw}, shapes);
            if (grow == 0)
                first = st;
            if (!st)
                continue;
            if (m_align == 1) {   // no strides: nothing to fit
                alignedH = h;
                alignedW = w;
                return st;
            }
            // Among the sizes that fit, the one whose convolutions cost least: those on sizes the
            // Winograd kernel runs fast at count about half (the layers of a network of unpadded
            // convolutions all differ in size, so growing by a few pixels can move many of them).
            const double cost = ConvolutionCost(m_net, shapes);
            if (best == 0 || cost < best) {
                best = cost;
                alignedH = h + dh;
                alignedW = w + dw;
            }
        }
        return best > 0 ? CStatus::Ok() : first;
    }

    CStatus Plan(int h, int w, const CDnnlOptions& opt, CDnnlNet*& plan)
    {
        auto key = std::make_tuple(h, w, opt.bf16);
        auto it = m_plans.find(key);
        if (it == m_plans.end()) {
            std::unique_ptr<CDnnlNet> p;
            if (CStatus st = CDnnlNet::Build(m_net, {3, h, w}, opt, p); !st)
                return st;
            if (p->outputShape().h != (h - 2 * m_geo.border) * m_geo.scale)
                return CStatus::Error("network output has an unexpected size");
            if (m_plans.size() >= 4)
                m_plans.clear();   // keep memory bounded: plans hold their activation arenas
            it = m_plans.emplace(key, std::move(p)).first;
        }
        plan = it->second.get();
        return CStatus::Ok();
    }

    CModelEntry m_entry;
    CNetwork m_net;
    CNetGeometry m_geo;
    std::vector<CPoolPlace> m_pools;
    int m_align = 1;
    std::map<std::tuple<int, int, bool>, std::unique_ptr<CDnnlNet>> m_plans;
};

// The grid a network sees the picture on: the spacing of the input sides its strides accept (1 for
// networks without strides).
int InputAlignment(const CNetwork& net)
{
    std::vector<CShape> shapes;
    int first = 0, align = 0;
    for (int n = 64; n < 96; ++n) {
        if (!InferShapes(net, {3, n, n}, shapes))
            continue;
        if (!first)
            first = n;
        else
            align = std::gcd(align, n - first);
    }
    return align > 0 ? align : 1;
}

std::string Join(const std::string& folder, const std::string& file)
{
    if (folder.empty())
        return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

} // namespace

CStatus CUpscaler::Load(const CModelEntry& entry, std::unique_ptr<CUpscaler>& out)
{
    out.reset();
    CNetwork net;
    if (entry.format == CModelEntry::Format::Ncnn) {
        if (entry.files.size() != 2)
            return CStatus::Error("an ncnn network needs a .param and a .bin file");
        if (CStatus st = LoadNcnn(Join(entry.folder, entry.files[0]), Join(entry.folder, entry.files[1]), net); !st)
            return st;
    } else {
        if (entry.files.size() != 1)
            return CStatus::Error("a TensorFlow.js network is named by its model.json");
        if (CStatus st = LoadTfjs(Join(entry.folder, entry.files[0]), net); !st)
            return st;
    }
    CNetGeometry geo;
    if (CStatus st = AnalyseGeometry(net, geo); !st)
        return st.Context(Join(entry.folder, entry.files[0]));
    if (geo.scale != entry.scale)
        return CStatus::Error(Join(entry.folder, entry.files[0]) + ": network enlarges " + std::to_string(geo.scale) +
                              "x, the model entry says " + std::to_string(entry.scale) + "x");
    std::vector<CPoolPlace> pools;
    if (CStatus st = PlacePools(net, pools); !st)
        return st.Context(Join(entry.folder, entry.files[0]));
    out = std::make_unique<CNetworkUpscaler>(entry, std::move(net), geo, std::move(pools));
    return CStatus::Ok();
}
