#pragma once
// The harnesses feed the path-based readers: the input is written to a private scratch file first.
// Pictures are capped at 32 kilopixels, so a hostile header cannot push the fuzzer over its memory limit
// and no run pays for fresh pages of a large buffer (the readers refuse larger announcements before
// allocating).
#include "imaging/CISImageEx.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string FuzzFile(const uint8_t* data, size_t size, const char* extension)
{
    static bool once = [] {
        CISImageEx::SetMaxPixels(uint64_t(1) << 15);
        return true;
    }();
    (void)once;
    static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string path = folder + "/amplior-fuzz-" + std::to_string(::getpid()) + extension;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

// Loads with each of the given type codes and checks the container's invariants.
inline void LoadAll(const std::string& path, std::initializer_list<int> types, int page = 0)
{
    for (int type : types) {
        for (bool rgba : {false, true}) {
            CISImageEx p;
            p.LoadAsRGBA = rgba;
            p.LoadAsRGB = !rgba;
            p.AutoRotate = 1;
            const unsigned rc = p.Load(path, type, page);
            if ((rc == IS_OK) == p.IsEmpty())
                __builtin_trap();
            if (rc == IS_OK && (p.Width == 0 || p.Height == 0))
                __builtin_trap();
            if (rc == IS_OK)
                (void)p.Pixels()[p.BufferBytes() - 1]; // the whole buffer is there
        }
    }
}
