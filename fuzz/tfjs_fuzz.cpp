// The TensorFlow.js loader (model.json and one weight shard named "w.bin"), its graph simplification,
// then shape inference on what it accepted.
#include "NeuralFuzzInput.h"
#include "neural/runtime/Shapes.h"
#include "neural/runtime/TfjsLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = FuzzSplit(data, size, "model.json", "w.bin");
    CNetwork net;
    if (LoadTfjs(folder + "/model.json", net)) {
        std::vector<CShape> shapes;
        (void)InferShapes(net, {3, 8, 8}, shapes);
    }
    return 0;
}
