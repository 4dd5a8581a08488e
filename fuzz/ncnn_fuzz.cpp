// The ncnn loader (.param text and .bin weights), then shape inference on what it accepted.
#include "NeuralFuzzInput.h"
#include "neural/runtime/NcnnLoader.h"
#include "neural/runtime/Shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = FuzzSplit(data, size, "n.param", "n.bin");
    CNetwork net;
    if (LoadNcnn(folder + "/n.param", folder + "/n.bin", net)) {
        std::vector<CShape> shapes;
        (void)InferShapes(net, {3, 8, 8}, shapes);
    }
    return 0;
}
