// ncnn .param/.bin reader. The .param grammar: a magic line "7767517", a line "<layers> <blobs>", then one
// line a layer: type, name, input count, output count, input blob names, output blob names, and
// key=value parameters (key -23300-k introduces an array "count,v1,v2,..." for key k).
#include "neural/runtime/NcnnLoader.h"

#include "neural/runtime/Half.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace {

constexpr int kMaxLayers = 20000;
constexpr int kMaxBlobs = 40000;
constexpr int kMaxChannels = 8192;
constexpr int kMaxKernel = 31;
constexpr int kMaxStride = 16;
constexpr int kMaxPad = 64;
constexpr int kMaxArray = 64;
constexpr long long kMaxWeights = 512LL * 1024 * 1024 / 4; // per layer

bool ParseInt(const std::string& s, int& v)
{
    const char* e = s.data() + s.size();
    auto r = std::from_chars(s.data(), e, v);
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseFloat(const std::string& s, float& v)
{
    const char* e = s.data() + s.size();
    auto r = std::from_chars(s.data(), e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool ParseNumber(const std::string& s, int& v) { return ParseInt(s, v); }
bool ParseNumber(const std::string& s, float& v) { return ParseFloat(s, v); }

// One parameter: a single number (kept as text, read as int or float on demand) or an array.
struct CParam {
    std::string scalar;
    std::vector<std::string> array;
    bool isArray = false;
};

class CParamDict {
public:
    std::map<int, CParam> values;
    std::string error;

    int Int(int key, int def) { return Scalar(key, def, "is not an integer"); }
    float Float(int key, float def) { return Scalar(key, def, "is not a finite number"); }
    std::vector<float> Floats(int key)
    {
        std::vector<float> out;
        auto it = values.find(key);
        if (it == values.end())
            return out;
        used[key] = true;
        if (!it->second.isArray) {
            Fail(key, "is not an array");
            return out;
        }
        for (const auto& s : it->second.array) {
            float v = 0;
            if (!ParseFloat(s, v))
                Fail(key, "holds a malformed number \"" + s + "\"");
            out.push_back(v);
        }
        return out;
    }
    std::vector<int> Ints(int key)
    {
        std::vector<int> out;
        for (float f : Floats(key)) {
            if (f != std::floor(f) || std::fabs(f) > 1e8f)
                Fail(key, "holds a non-integer");
            out.push_back((int)f);
        }
        return out;
    }
    template <typename T>
    T Scalar(int key, T def, const char* malformed)
    {
        auto it = values.find(key);
        if (it == values.end())
            return def;
        T v = 0;
        if (it->second.isArray || !ParseNumber(it->second.scalar, v))
            Fail(key, malformed);
        used[key] = true;
        return v;
    }
    // Parameters present in the file that the layer did not read: the engine would ignore a meaning.
    std::string Unused() const
    {
        for (const auto& [k, v] : values)
            if (!used.count(k))
                return std::to_string(k);
        return {};
    }
    void Fail(int key, const std::string& what)
    {
        if (error.empty())
            error = "parameter " + std::to_string(key) + " " + what;
    }

private:
    std::map<int, bool> used;
};

// Sequential reader of the weight file.
class CWeightReader {
public:
    CWeightReader(const std::vector<uint8_t>& data) : m_data(data) {}

    // A weight blob with a 4-byte type tag (f32 when zero, f16 when 0x01306B47).
    bool Tagged(long long count, std::vector<float>& out, std::string& err)
    {
        if (count <= 0 || count > kMaxWeights) {
            err = "weight count " + std::to_string(count) + " out of range";
            return false;
        }
        uint32_t tag = 0;
        if (!Take(&tag, 4, err))
            return false;
        out.resize((size_t)count);
        if (tag == 0x01306B47) {
            const size_t bytes = (size_t)count * 2, padded = (bytes + 3) / 4 * 4;
            if (m_pos + padded > m_data.size()) {
                err = "weights end early (f16 blob of " + std::to_string(count) + ")";
                return false;
            }
            HalfToFloatRow(m_data.data() + m_pos, (size_t)count, out.data());
            m_pos += padded;
        } else if (tag == 0) {
            if (!Raw(count, out, err))
                return false;
        } else {
            err = "unsupported weight storage (tag 0x" + Hex(tag) + "); only f32 and f16 are read";
            return false;
        }
        for (float v : out)
            if (!std::isfinite(v)) {
                err = "weights hold a value that is not finite";
                return false;
            }
        return true;
    }

    // A plain f32 blob without a tag (biases, slopes).
    bool Raw(long long count, std::vector<float>& out, std::string& err)
    {
        if (count <= 0 || count > kMaxWeights) {
            err = "weight count " + std::to_string(count) + " out of range";
            return false;
        }
        out.resize((size_t)count);
        if (!Take(out.data(), (size_t)count * 4, err))
            return false;
        for (float v : out)
            if (!std::isfinite(v)) {
                err = "weights hold a value that is not finite";
                return false;
            }
        return true;
    }

    size_t remaining() const { return m_data.size() - m_pos; }

private:
    bool Take(void* dst, size_t n, std::string& err)
    {
        if (n > m_data.size() - m_pos) {
            err = "weights end early (need " + std::to_string(n) + " bytes at offset " + std::to_string(m_pos) +
                  ", file has " + std::to_string(m_data.size()) + ")";
            return false;
        }
        std::memcpy(dst, m_data.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    static std::string Hex(uint32_t v)
    {
        std::ostringstream s;
        s << std::hex << v;
        return s.str();
    }
    const std::vector<uint8_t>& m_data;
    size_t m_pos = 0;
};

Activation ActivationFromNcnn(int type, const std::vector<float>& params, float& alpha, std::string& err)
{
    switch (type) {
    case 0: return Activation::None;
    case 1: return Activation::ReLU;
    case 2:
        alpha = params.empty() ? 0.0f : params[0];
        return Activation::LeakyReLU;
    case 4: return Activation::Sigmoid;
    default: err = "activation type " + std::to_string(type) + " is not supported"; return Activation::None;
    }
}

} // namespace

CStatus ReadFileCapped(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return CStatus::Error(path + ": cannot open the file");
    const std::streamoff size = in.tellg();
    if (size < 0 || (std::size_t)size > maxBytes)
        return CStatus::Error(path + ": file size " + std::to_string((long long)size) + " bytes exceeds the limit");
    out.resize((size_t)size);
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size))
        return CStatus::Error(path + ": read failed");
    return CStatus::Ok();
}

CStatus LoadNcnn(const std::string& paramPath, const std::string& binPath, CNetwork& out)
{
    std::vector<uint8_t> param, bin;
    if (CStatus st = ReadFileCapped(paramPath, 16u << 20, param); !st)
        return st;
    if (CStatus st = ReadFileCapped(binPath, 2048u << 20, bin); !st)
        return st;
    return ParseNcnn(std::string(param.begin(), param.end()), bin, paramPath, binPath, out);
}

CStatus ParseNcnn(const std::string& paramText, const std::vector<uint8_t>& bin, const std::string& paramName,
                  const std::string& binName, CNetwork& out)
{
    out = CNetwork();
    std::istringstream text(paramText);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& layer, const std::string& msg) {
        std::string where = paramName + ":" + std::to_string(lineNo);
        if (!layer.empty())
            where += ": layer " + layer;
        return CStatus::Error(where + ": " + msg);
    };
    auto nextLine = [&]() -> bool {
        while (std::getline(text, line)) {
            ++lineNo;
            if (line.find_first_not_of(" \t\r") != std::string::npos)
                return true;
        }
        return false;
    };

    if (!nextLine())
        return fail("", "empty file");
    {
        std::istringstream ls(line);
        std::string magic;
        ls >> magic;
        if (magic != "7767517")
            return fail("", "not an ncnn network description (magic \"" + magic.substr(0, 16) + "\")");
    }
    if (!nextLine())
        return fail("", "missing layer and blob counts");
    int layerCount = 0, blobCount = 0;
    {
        std::istringstream ls(line);
        std::string a, b;
        ls >> a >> b;
        if (!ParseInt(a, layerCount) || !ParseInt(b, blobCount) || layerCount <= 0 || blobCount <= 0 ||
            layerCount > kMaxLayers || blobCount > kMaxBlobs)
            return fail("", "bad layer/blob counts \"" + line.substr(0, 40) + "\"");
    }

    std::unordered_map<std::string, int> blobIds;   // name -> id
    std::vector<int> producer;                       // blob id -> layer index
    std::vector<int> aliasOf;                        // Split outputs alias their input
    CWeightReader weights(bin);
    auto blobId = [&](const std::string& name, bool create) -> int {
        auto it = blobIds.find(name);
        if (it != blobIds.end())
            return it->second;
        if (!create)
            return -1;
        const int id = (int)out.blobNames.size();
        blobIds.emplace(name, id);
        out.blobNames.push_back(name);
        aliasOf.push_back(id);
        producer.push_back(-1);
        return id;
    };

    for (int li = 0; li < layerCount; ++li) {
        if (!nextLine())
            return fail("", "file ends after " + std::to_string(li) + " of " + std::to_string(layerCount) + " layers");
        std::istringstream ls(line);
        std::string type, name, nin, nout;
        ls >> type >> name >> nin >> nout;
        int inCount = 0, outCount = 0;
        if (name.empty() || !ParseInt(nin, inCount) || !ParseInt(nout, outCount) || inCount < 0 || outCount < 0 ||
            inCount > 64 || outCount > 64)
            return fail(name, "malformed layer line");
        std::vector<int> inputs, outputs;
        for (int i = 0; i < inCount; ++i) {
            std::string b;
            if (!(ls >> b))
                return fail(name, "missing input blob names");
            const int id = blobId(b, false);
            if (id < 0)
                return fail(name, "input blob \"" + b + "\" is not produced by an earlier layer");
            inputs.push_back(aliasOf[id]);
        }
        std::vector<std::string> outNames;
        for (int i = 0; i < outCount; ++i) {
            std::string b;
            if (!(ls >> b))
                return fail(name, "missing output blob names");
            if (blobIds.count(b))
                return fail(name, "blob \"" + b + "\" is produced twice");
            if ((int)out.blobNames.size() >= blobCount)
                return fail(name, "more blobs than the declared " + std::to_string(blobCount));
            outNames.push_back(b);
            outputs.push_back(blobId(b, true));
        }
        CParamDict pd;
        std::string kv;
        while (ls >> kv) {
            const auto eq = kv.find('=');
            int key = 0;
            if (eq == std::string::npos || !ParseInt(kv.substr(0, eq), key))
                return fail(name, "malformed parameter \"" + kv.substr(0, 40) + "\"");
            CParam p;
            std::string value = kv.substr(eq + 1);
            if (key <= -23300) {
                key = -key - 23300;
                std::vector<std::string> items;
                std::stringstream vs(value);
                std::string item;
                while (std::getline(vs, item, ','))
                    items.push_back(item);
                int n = 0;
                if (items.empty() || !ParseInt(items[0], n) || n < 0 || n > kMaxArray || (int)items.size() != n + 1)
                    return fail(name, "malformed array parameter \"" + kv.substr(0, 40) + "\"");
                p.isArray = true;
                p.array.assign(items.begin() + 1, items.end());
            } else {
                if (key < 0 || key > 31)
                    return fail(name, "parameter key " + std::to_string(key) + " out of range");
                p.scalar = value;
            }
            if (pd.values.count(key))
                return fail(name, "parameter " + std::to_string(key) + " given twice");
            pd.values[key] = p;
        }

        CLayer L;
        L.name = name;
        L.inputs = inputs;
        L.outputs = outputs;
        std::string err;
        auto needIO = [&](int i, int o) {
            if (inCount != i || outCount != o)
                err = "expects " + std::to_string(i) + " input(s) and " + std::to_string(o) + " output(s)";
        };
        auto convCommon = [&](bool deconv) {
            L.outChannels = pd.Int(0, 0);
            L.kernelW = pd.Int(1, 0);
            L.kernelH = pd.Int(11, L.kernelW);
            const int dil = pd.Int(2, 1), dilH = pd.Int(12, dil);
            L.strideW = pd.Int(3, 1);
            L.strideH = pd.Int(13, L.strideW);
            L.padLeft = pd.Int(4, 0);
            L.padRight = pd.Int(15, L.padLeft);
            L.padTop = pd.Int(14, L.padLeft);
            L.padBottom = pd.Int(16, L.padTop);
            const int hasBias = pd.Int(5, 0);
            const long long wsize = pd.Int(6, 0);
            const int groups = pd.Int(7, 1);
            const int act = pd.Int(9, 0);
            const auto actParams = pd.Floats(10);
            if (deconv) {
                if (pd.Int(18, 0) != 0 || pd.Int(19, 0) != 0 || pd.Int(20, 0) != 0 || pd.Int(21, 0) != 0)
                    err = "output padding and fixed output sizes are not supported";
            } else if (pd.Float(18, 0.0f) != 0.0f)
                err = "non-zero padding values are not supported";
            if (pd.Int(8, 0) != 0 || pd.Int(19, 0) != 0)
                err = "quantised or dynamic weights are not supported";
            if (L.outChannels <= 0 || L.outChannels > kMaxChannels)
                err = "output channels " + std::to_string(L.outChannels) + " out of range";
            else if (L.kernelW <= 0 || L.kernelH <= 0 || L.kernelW > kMaxKernel || L.kernelH > kMaxKernel)
                err = "kernel size out of range";
            else if (L.strideW <= 0 || L.strideH <= 0 || L.strideW > kMaxStride || L.strideH > kMaxStride)
                err = "stride out of range";
            else if (dil != 1 || dilH != 1 || groups != 1)
                err = "dilated and grouped convolutions are not supported";
            else if (std::min({L.padLeft, L.padRight, L.padTop, L.padBottom}) < 0 ||
                     std::max({L.padLeft, L.padRight, L.padTop, L.padBottom}) > kMaxPad)
                err = "padding out of range (automatic padding is not supported)";
            else if (wsize <= 0 || wsize % ((long long)L.outChannels * L.kernelW * L.kernelH) != 0)
                err = "weight size " + std::to_string(wsize) + " does not fit the kernel";
            if (!err.empty() || !pd.error.empty())
                return;
            L.act = ActivationFromNcnn(act, actParams, L.actAlpha, err);
            if (!err.empty())
                return;
            if (!weights.Tagged(wsize, L.weights, err))
                return;
            if (hasBias && !weights.Raw(L.outChannels, L.bias, err))
                return;
        };

        if (type == "Input") {
            L.type = LayerType::Input;
            needIO(0, 1);
            pd.Int(0, 0); pd.Int(1, 0); pd.Int(2, 0);
            if (out.input >= 0 && err.empty())
                err = "a second input";
            if (err.empty())
                out.input = outputs[0];
        } else if (type == "Split") {
            if (inCount != 1 || outCount < 1)
                err = "expects one input";
            else
                for (int o : outputs)
                    aliasOf[o] = inputs[0];
            if (!err.empty() || !pd.error.empty() || !pd.Unused().empty())
                return fail(name, err.empty() ? "unexpected parameters" : err);
            continue; // no layer: consumers read the input blob directly
        } else if (type == "Convolution") {
            L.type = LayerType::Convolution;
            needIO(1, 1);
            if (err.empty())
                convCommon(false);
        } else if (type == "Deconvolution") {
            L.type = LayerType::Deconvolution;
            needIO(1, 1);
            if (err.empty())
                convCommon(true);
        } else if (type == "InnerProduct") {
            L.type = LayerType::InnerProduct;
            needIO(1, 1);
            L.outChannels = pd.Int(0, 0);
            const int hasBias = pd.Int(1, 0);
            const long long wsize = pd.Int(2, 0);
            if (pd.Int(8, 0) != 0)
                err = "quantised weights are not supported";
            const int act = pd.Int(9, 0);
            const auto actParams = pd.Floats(10);
            if (L.outChannels <= 0 || L.outChannels > kMaxChannels)
                err = "output count out of range";
            else if (wsize <= 0 || wsize % L.outChannels != 0)
                err = "weight size does not fit the output count";
            if (err.empty() && pd.error.empty()) {
                L.act = ActivationFromNcnn(act, actParams, L.actAlpha, err);
                if (err.empty() && weights.Tagged(wsize, L.weights, err) && hasBias)
                    weights.Raw(L.outChannels, L.bias, err);
            }
        } else if (type == "PReLU") {
            L.type = LayerType::PReLU;
            needIO(1, 1);
            const int n = pd.Int(0, 0);
            if (n <= 0 || n > kMaxChannels)
                err = "slope count out of range";
            else if (pd.error.empty())
                weights.Raw(n, L.slopes, err);
        } else if (type == "ReLU") {
            L.type = LayerType::ReLU;
            needIO(1, 1);
            L.actAlpha = pd.Float(0, 0.0f);
        } else if (type == "Sigmoid") {
            L.type = LayerType::Sigmoid;
            needIO(1, 1);
        } else if (type == "Eltwise") {
            L.type = LayerType::Eltwise;
            L.op = pd.Int(0, 0);
            L.coeffs = pd.Floats(1);
            if (inCount < 2 || outCount != 1)
                err = "expects two or more inputs and one output";
            else if (L.op < 0 || L.op > 2)
                err = "operation " + std::to_string(L.op) + " is not supported";
            else if (!L.coeffs.empty() && (L.op != 1 || (int)L.coeffs.size() != inCount))
                err = "coefficients do not match the inputs";
        } else if (type == "BinaryOp") {
            L.type = LayerType::BinaryOp;
            L.op = pd.Int(0, 0);
            L.withScalar = pd.Int(1, 0) != 0;
            L.scalar = pd.Float(2, 0.0f);
            needIO(L.withScalar ? 1 : 2, 1);
            if (L.op < 0 || L.op > 5)
                err = "operation " + std::to_string(L.op) + " is not supported";
        } else if (type == "Concat") {
            L.type = LayerType::Concat;
            if (inCount < 1 || outCount != 1)
                err = "expects inputs and one output";
            if (pd.Int(0, 0) != 0)
                err = "only concatenation along channels is supported";
        } else if (type == "Interp") {
            L.type = LayerType::Interp;
            needIO(1, 1);
            const int resize = pd.Int(0, 0);
            const float sh = pd.Float(1, 1.0f), sw = pd.Float(2, 1.0f);
            if (pd.Int(3, 0) != 0 || pd.Int(4, 0) != 0 || pd.Int(6, 0) != 0)
                err = "fixed output sizes are not supported";
            if (resize != 1)
                err = "only nearest-neighbour resizing is supported";
            else if (sh != sw || sh != std::floor(sh) || sh < 1 || sh > 16)
                err = "only equal integer scale factors 1..16 are supported";
            L.factor = (int)sh;
        } else if (type == "PixelShuffle") {
            L.type = LayerType::PixelShuffle;
            needIO(1, 1);
            L.factor = pd.Int(0, 1);
            L.mode = pd.Int(1, 0);
            if (L.factor < 1 || L.factor > 16 || L.mode < 0 || L.mode > 1)
                err = "factor or mode out of range";
        } else if (type == "Crop") {
            L.type = LayerType::Crop;
            needIO(1, 1);
            const auto starts = pd.Ints(9), ends = pd.Ints(10), axes = pd.Ints(11);
            if (pd.values.count(0) || pd.values.count(1) || pd.values.count(2) || pd.values.count(3) ||
                pd.values.count(4) || pd.values.count(5))
                err = "only crops by starts/ends/axes are supported";
            else if (starts.size() != ends.size() || starts.size() != axes.size() || starts.empty())
                err = "starts, ends and axes differ in length";
            else
                for (size_t i = 0; i < axes.size() && err.empty(); ++i) {
                    // Axes count over (c, h, w); negative from the end. Ends <= 0 count from the end.
                    const int axis = axes[i] < 0 ? axes[i] + 3 : axes[i];
                    if (axis != 1 && axis != 2) {
                        err = "only spatial crops are supported";
                        break;
                    }
                    if (starts[i] < 0 || starts[i] > 4096 || ends[i] > 0 || ends[i] < -4096) {
                        err = "crop window out of range";
                        break;
                    }
                    (axis == 1 ? L.cropTop : L.cropLeft) = starts[i];
                    (axis == 1 ? L.cropBottom : L.cropRight) = -ends[i];
                }
        } else if (type == "Pooling") {
            L.type = LayerType::GlobalAvgPool;
            needIO(1, 1);
            if (pd.Int(0, 0) != 1 || pd.Int(4, 0) != 1)
                err = "only global average pooling is supported";
        } else if (type == "Scale") {
            L.type = LayerType::Scale;
            needIO(1, 1);
            const int n = pd.Int(0, 0), hasBias = pd.Int(1, 0);
            if (n <= 0 || n > kMaxChannels)
                err = "scale count out of range";
            else if (pd.error.empty() && weights.Raw(n, L.slopes, err) && hasBias)
                weights.Raw(n, L.bias, err);
        } else {
            return fail(name, "unknown layer type \"" + type.substr(0, 32) + "\"");
        }
        if (!pd.error.empty())
            return fail(name, pd.error);
        if (!err.empty())
            return fail(name, err.rfind("weight", 0) == 0 ? binName + ": " + err : err);
        if (std::string k = pd.Unused(); !k.empty())
            return fail(name, "parameter " + k + " is not supported");
        for (int o : outputs)
            producer[o] = (int)out.layers.size();
        out.layers.push_back(std::move(L));
    }
    if (nextLine())
        return fail("", "more layers than the declared " + std::to_string(layerCount));
    if (out.input < 0)
        return CStatus::Error(paramName + ": no Input layer");
    if (weights.remaining() != 0)
        return CStatus::Error(binName + ": " + std::to_string(weights.remaining()) +
                              " bytes left over after the last layer (weights do not match " + paramName + ")");
    // The result is the one blob nobody reads.
    std::vector<int> readers(out.blobNames.size(), 0);
    for (const auto& L : out.layers)
        for (int i : L.inputs)
            ++readers[i];
    for (const auto& L : out.layers)
        for (int o : L.outputs)
            if (readers[o] == 0) {
                if (out.output >= 0)
                    return CStatus::Error(paramName + ": more than one output blob (\"" + out.blobNames[out.output] +
                                          "\", \"" + out.blobNames[o] + "\")");
                out.output = o;
            }
    if (out.output < 0)
        return CStatus::Error(paramName + ": no output blob");
    return CStatus::Ok();
}
