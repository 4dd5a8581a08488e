// The image browser's list files (favourites, collection): any bytes parse without a crash or an
// allocation taken on trust, and what was read writes back to bytes that read as the same list.
#include "browser/lists/ListFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList list = BrowserLists::ParseList(bytes);
    if (qsizetype(list.size()) > qsizetype(size))
        __builtin_trap(); // every string takes at least one byte
    if (BrowserLists::ParseList(BrowserLists::SerializeList(list)) != list)
        __builtin_trap();
    return 0;
}
