// PCX, TGA, WBMP and WMF through GraphicsMagick; the first byte picks the format.
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int types[][2] = {{IS_FT_PCX, IS_FT_PCX8}, {IS_FT_TGA, IS_FT_TGA8}, {IS_FT_TGA32, IS_FT_TGA32},
                                   {IS_FT_WBMP, IS_FT_WBMP}, {IS_FT_WMF, IS_FT_WMF}};
    const auto& pick = types[data[0] % 5];
    LoadAll(FuzzFile(data + 1, size - 1, ".img"), {pick[0], pick[1]});
    return 0;
}
