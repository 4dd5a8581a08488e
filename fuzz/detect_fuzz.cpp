// Detection by content and the reader it chooses, for any input.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadAll(FuzzFile(data, size, ".dat"), {IS_FT_UNKNOWN});
    return 0;
}
