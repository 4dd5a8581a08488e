#pragma once
// Binary PPM (P6, 8 bits) pictures for the neural benchmark programs: the form the peer comparison
// converts every picture to (`gm convert x.png x.ppm`).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct CPpmPicture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// Reads a P6 picture of at most 20000 pixels a side, skipping comment lines in the header.
inline bool ReadPpm(const std::string& path, CPpmPicture& p)
{
    std::ifstream in(path, std::ios::binary);
    auto token = [&in]() {
        std::string t;
        while (in >> t && t[0] == '#')
            in.ignore(1 << 20, '\n');
        return t;
    };
    const std::string magic = token();
    p.w = std::atoi(token().c_str());
    p.h = std::atoi(token().c_str());
    const int maxv = std::atoi(token().c_str());
    in.get();
    if (!in || magic != "P6" || maxv != 255 || p.w <= 0 || p.h <= 0 || p.w > 20000 || p.h > 20000)
        return false;
    p.rgb.resize((size_t)p.w * p.h * 3);
    return (bool)in.read(reinterpret_cast<char*>(p.rgb.data()), p.rgb.size());
}

inline bool WritePpm(const std::string& path, const CPpmPicture& p)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.w << " " << p.h << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
    return (bool)out;
}
