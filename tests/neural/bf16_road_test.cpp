// The bf16 roads (16-channel blocks, channels-last) against the f32 reference operators on whole
// networks, and through the tiler on pictures of one and several tiles against the f32 road.
#include "neural/runtime/NcnnLoader.h"
#include "neural/runtime/Shapes.h"
#include "neural/runtime/TfjsLoader.h"
#include "neural/runtime/Upscaler.h"
#include "neural/runtime/dnnl/DnnlNet.h"
#include "neural/runtime/reference/RefOps.h"
#include "tests/neural/support/NeuralTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

struct CNetCase {
    const char* files[2];   // ncnn .param and .bin, or a model.json and nothing
    CShape input;
};

// The networks of the model names: compact (animevideov3), dense residual-in-residual (x4plus, its
// chained sums added by the binary kernel on the bf16 roads), TensorFlow.js dense (esrgan-thick) and
// the Real-CUGAN U-Net.
const CNetCase kNetworks[] = {
    {{"realesr-animevideov3-x4.param", "realesr-animevideov3-x4.bin"}, {3, 13, 11}},
    {{"realesrgan-x4plus.param", "realesrgan-x4plus.bin"}, {3, 5, 6}},
    {{"esrgan-thick-x4/model.json", nullptr}, {3, 6, 5}},
    // Real-CUGAN: stride-2 deconvolutions (run as phase convolutions), squeeze-excitation, crops.
    {{"realcugan-up4x-no-denoise.param", "realcugan-up4x-no-denoise.bin"}, {3, 0, 0}},
};

bool LoadCase(const CNetCase& c, CNetwork& net)
{
    const std::string d = ntest::ModelsDir() + "/";
    return c.files[1] ? LoadNcnn(d + c.files[0], d + c.files[1], net).ok() : LoadTfjs(d + c.files[0], net).ok();
}

CTensor PictureTensor(CShape s, uint32_t seed)
{
    CTensor t = ntest::RandomTensor(s, seed);
    for (float& v : t.data)
        v = v * 0.5f + 0.5f;
    return t;
}

double MeanDiff(const CTensor& a, const CTensor& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.data.size(); ++i)
        sum += std::fabs(a.data[i] - b.data[i]);
    return sum / std::max<std::size_t>(1, a.data.size());
}

} // namespace

TEST(NeuralBf16, EveryRoadMatchesTheReferenceOnWholeNetworks)
{
    if (!CpuHasBf16())
        GTEST_SKIP() << "this processor has no bf16 instructions: the f32 road runs instead";
    for (const CNetCase& c : kNetworks) {
        if (!ntest::HaveModel(c.files[0]))
            GTEST_SKIP() << c.files[0] << " not installed; run scripts/fetch-models.sh";
        CNetwork net;
        ASSERT_TRUE(LoadCase(c, net)) << c.files[0];
        CShape shape = c.input;
        if (shape.h == 0) {
            // A U-Net takes only sides that fit its strides: the first such square from 40 on.
            std::vector<CShape> shapes;
            for (int side = 40; side < 80 && shape.h == 0; ++side)
                if (InferShapes(net, {3, side, side}, shapes))
                    shape = {3, side, side};
            ASSERT_GT(shape.h, 0) << c.files[0];
        }
        const CTensor in = PictureTensor(shape, 11);
        CTensor ref;
        ASSERT_TRUE(RefRun(net, in, ref).ok());
        for (bool channelsLast : {false, true}) {
            CDnnlOptions o;
            o.bf16 = true;
            o.channelsLast = channelsLast;
            std::unique_ptr<CDnnlNet> plan;
            CTensor fast;
            const CStatus built = CDnnlNet::Build(net, in.shape, o, plan);
            ASSERT_TRUE(built.ok()) << c.files[0] << ": " << built.message();
            ASSERT_TRUE(plan->Run(in, fast, nullptr).ok());
            ASSERT_EQ(fast.shape, ref.shape);
            // bf16 keeps 8 bits of mantissa: about a grey level (0.0039) on average over tens of layers
            // on a picture of pure noise (measured 0.0042-0.0045 on x4plus), a few hundredths at worst.
            EXPECT_LT(MeanDiff(ref, fast), 0.006) << c.files[0] << (channelsLast ? " channels-last" : " blocked");
            EXPECT_LT(ntest::MaxDiff(ref, fast), 0.06f) << c.files[0] << (channelsLast ? " channels-last" : " blocked");
        }
    }
}

TEST(NeuralBf16, TiledPicturesStayWithinTheBoundsOfTheF32Road)
{
    if (!CpuHasBf16())
        GTEST_SKIP() << "this processor has no bf16 instructions: the f32 road runs instead";
    if (!ntest::HaveModel("realesrgan-x4plus.param"))
        GTEST_SKIP() << "realesrgan-x4plus not installed; run scripts/fetch-models.sh";
    const int w = 21, h = 14;
    std::vector<uint8_t> pic((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                pic[((size_t)y * w + x) * 3 + k] = (uint8_t)((x * 37 + y * 11 + k * 80 + (x / 4 + y / 3) % 2 * 90) & 255);
    struct CRoad {
        const char* name;
        CRunOptions::Precision precision;
        CRunOptions::Bf16Layout layout;
    };
    const CRoad roads[] = {{"f32", CRunOptions::Precision::F32, CRunOptions::Bf16Layout::Auto},
                           {"bf16 blocked", CRunOptions::Precision::BF16, CRunOptions::Bf16Layout::Blocked},
                           {"bf16 channels-last", CRunOptions::Precision::BF16, CRunOptions::Bf16Layout::ChannelsLast}};
    for (int tile : {32, 16}) {
        CModelEntry e;
        e.folder = ntest::ModelsDir();
        e.files = {"realesrgan-x4plus.param", "realesrgan-x4plus.bin"};
        e.tileSize = tile;
        e.overlap = 4;
        std::unique_ptr<CUpscaler> up;
        ASSERT_TRUE(CUpscaler::Load(e, up).ok());
        std::vector<uint8_t> f32;
        for (const CRoad& r : roads) {
            CRunOptions o;
            o.precision = r.precision;
            o.bf16Layout = r.layout;
            std::vector<uint8_t> out((size_t)w * h * 48);
            int passes = 0;
            const CStatus st = up->Run(pic.data(), w, h, w * 3, false, out.data(), w * 12,
                                       [&](int, int n) { passes = n / CUpscaler::kProgressPerPass; }, nullptr, o);
            ASSERT_TRUE(st.ok()) << r.name << ": " << st.message();
            EXPECT_EQ(passes > 1, tile < 32) << r.name << ": " << passes << " passes";
            if (f32.empty()) {
                f32 = out;
                continue;
            }
            double sum = 0;
            int worst = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const int d = std::abs(out[i] - f32[i]);
                sum += d;
                worst = std::max(worst, d);
            }
            // Measured on photos, drawings and text: mean 0.3-0.8 grey levels, the largest 10-20.
            EXPECT_LT(sum / out.size(), 1.0) << r.name << ", tile " << tile;
            EXPECT_LE(worst, 32) << r.name << ", tile " << tile;
        }
    }
}

TEST(NeuralBf16, AmxProcessorsTakeTheChannelsLastRoad)
{
    if (!CpuHasAmx())
        GTEST_SKIP() << "this processor (or its kernel) offers no AMX tiles: the AMX road is not chosen here, "
                        "and the channels-last road is tested on its avx512_bf16 kernels above";
    EXPECT_TRUE(PreferChannelsLast());
    if (!ntest::HaveModel("realesr-animevideov3-x4.param"))
        GTEST_SKIP() << "realesr-animevideov3-x4 not installed; run scripts/fetch-models.sh";
    CNetwork net;
    ASSERT_TRUE(LoadCase(kNetworks[0], net));
    const CTensor in = PictureTensor({3, 16, 16}, 5);
    CTensor ref, fast;
    ASSERT_TRUE(RefRun(net, in, ref).ok());
    CDnnlOptions o;
    o.bf16 = true;
    o.channelsLast = true;
    std::unique_ptr<CDnnlNet> plan;
    ASSERT_TRUE(CDnnlNet::Build(net, in.shape, o, plan).ok());
    ASSERT_TRUE(plan->Run(in, fast, nullptr).ok());
    EXPECT_LT(MeanDiff(ref, fast), 0.006);
}
