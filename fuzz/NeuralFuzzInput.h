#pragma once
// The network loaders read several files: the fuzzer's input is cut into them. The first two bytes give
// the length of the first part (at most the input's size), the rest is the second part.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline std::string FuzzFolder()
{
    static const std::string folder = [] {
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        const std::string f = base + "/amplior-fuzz-neural-" + std::to_string(::getpid());
        ::mkdir(f.c_str(), 0700);
        return f;
    }();
    return folder;
}

inline void FuzzWrite(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// Writes the two parts to `first` and `second` in the fuzz folder; returns the folder.
inline std::string FuzzSplit(const uint8_t* data, size_t size, const char* first, const char* second)
{
    size_t n = size >= 2 ? (size_t(data[0]) | size_t(data[1]) << 8) : 0;
    data += size >= 2 ? 2 : size;
    size -= size >= 2 ? 2 : size;
    if (n > size)
        n = size;
    const std::string folder = FuzzFolder();
    FuzzWrite(folder + "/" + first, data, n);
    FuzzWrite(folder + "/" + second, data + n, size - n);
    return folder;
}
