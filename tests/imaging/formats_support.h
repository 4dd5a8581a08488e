#pragma once
// Shared pieces of the file-format tests: a private scratch folder, small pictures with known pixels, file
// bytes, and GraphicsMagick's command-line tool as an independent producer of fixtures.
#include "imaging/CISImageEx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fmt_test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = fs::temp_directory_path() / ("amplior-test-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~ScratchDir() { std::error_code ec; fs::remove_all(m_path, ec); }
    std::string operator/(const std::string& file) const { return (m_path / file).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// 24-bit picture whose every pixel is distinct and predictable: (x * 37 + y * 11, x * 5 + y * 50, 255 - x * 29).
inline void MakeRgb(CISImageEx& p, unsigned w, unsigned h)
{
    ASSERT_EQ(p.Create(w, h, 24), IS_OK);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* px = p.Row(y) + x * 3;
            px[0] = uint8_t(x * 37 + y * 11);
            px[1] = uint8_t(x * 5 + y * 50);
            px[2] = uint8_t(255 - x * 29);
        }
}

// A smooth, photo-like 24-bit picture (JPEG-friendly).
inline void MakeSmooth(CISImageEx& p, unsigned w, unsigned h)
{
    ASSERT_EQ(p.Create(w, h, 24), IS_OK);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* px = p.Row(y) + x * 3;
            px[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
            px[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
            px[2] = uint8_t(128);
        }
}

// 8-bit picture with a palette of `colours` entries, index = (x + 2y) mod colours.
inline void MakeIndexed(CISImageEx& p, unsigned w, unsigned h, unsigned colours)
{
    ASSERT_EQ(p.Create(w, h, 8), IS_OK);
    for (unsigned i = 0; i < 256; ++i)
        p.Palette[i] = CISPaletteEntry{uint8_t(i * 40), uint8_t(255 - i * 17), uint8_t(i * 90 + 3), 0};
    p.ColorsUsed = colours;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            p.Row(y)[x] = uint8_t((x + 2 * y) % colours);
}

// 1-bit picture, entry 0 black and 1 white, a checker of 1 x 1 cells offset by row.
inline void MakeBits(CISImageEx& p, unsigned w, unsigned h)
{
    ASSERT_EQ(p.Create(w, h, 1), IS_OK);
    p.Palette[0] = CISPaletteEntry{0, 0, 0, 0};
    p.Palette[1] = CISPaletteEntry{255, 255, 255, 0};
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = p.Row(y);
        for (unsigned i = 0; i < p.RowBytes(); ++i)
            row[i] = 0;
        for (unsigned x = 0; x < w; ++x)
            if ((x * 3 + y) % 5 < 2)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

// Compares the pictures after bringing both to 24-bit RGB; returns the largest channel difference.
inline int MaxDifference(const CISImageEx& a, const CISImageEx& b)
{
    CISImageEx ra, rb;
    if (a.ConvertToRGB(ra) || b.ConvertToRGB(rb) || ra.Width != rb.Width || ra.Height != rb.Height)
        return 1000;
    int worst = 0;
    for (size_t i = 0; i < ra.BufferBytes(); ++i)
        worst = std::max(worst, std::abs(int(ra.Pixels()[i]) - int(rb.Pixels()[i])));
    return worst;
}

// Path of GraphicsMagick's `gm`, or empty when it is not installed.
inline std::string FindGm()
{
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "";
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find(':', start);
        const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/gm";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// Runs a program with arguments (no shell) and returns its exit status, -1 when it could not run.
inline int RunProgram(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stderr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes a binary PPM of a 24-bit picture (the plain input every producer understands).
inline void WritePpm(const CISImageEx& p, const std::string& path)
{
    std::string header = "P6\n" + std::to_string(p.Width) + " " + std::to_string(p.Height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), p.Pixels(), p.Pixels() + p.BufferBytes());
    WriteBytes(path, bytes);
}

} // namespace fmt_test
