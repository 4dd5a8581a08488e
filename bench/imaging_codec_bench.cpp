// JPEG speed of the picture container against libjpeg-turbo's own tools on the same file, same run:
//   full decode (Load) vs `djpeg`, reduced decode for a 160 x 100 target (1/8 DCT scaling) vs
//   `djpeg -scale 1/8`, and encoding at quality 96 (Save) vs `cjpeg -quality 96`.
// The picture is a synthetic 6000 x 4000 photo-like scene encoded at quality 92. Each figure is the best
// of several runs. It also reports the peak memory of one full Load against the picture's size.
//   build-*/bin/imaging_codec_bench [runs, default 5] [folder for the scratch files, default /tmp]
#include "imaging/CISImageEx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double BestOf(int runs, const std::function<bool()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        if (!work())
            return -1;
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// Runs a program (no shell) with stdout to /dev/null; true on exit status 0.
bool Run(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Smooth light falloff, a few hard-edged shapes, texture and sensor-like noise.
void MakeScene(CISImageEx& p, unsigned w, unsigned h)
{
    p.Create(w, h, 24);
    uint32_t seed = 12345;
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = p.Row(y);
        for (unsigned x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int((seed >> 24) % 9) - 4;
            const double fx = double(x) / w, fy = double(y) / h;
            double r = 90 + 120 * fx + 25 * std::sin(x * 0.013) * std::cos(y * 0.017);
            double g = 110 + 80 * fy + 30 * std::sin((x + y) * 0.004);
            double b = 150 - 90 * fy + 20 * std::cos(x * 0.021);
            const double cx = fx - 0.6, cy = fy - 0.45;
            if (cx * cx + cy * cy < 0.02) { r = 220; g = 180 + 20 * std::sin(x * 0.2); b = 60; }
            if (((x / 400) + (y / 300)) % 7 == 0) { r *= 0.6; g *= 0.6; b *= 0.7; }
            auto clamp = [&](double v) { return uint8_t(std::clamp(int(v) + noise, 0, 255)); };
            row[x * 3] = clamp(r);
            row[x * 3 + 1] = clamp(g);
            row[x * 3 + 2] = clamp(b);
        }
    }
}

long PeakRssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path dir = std::filesystem::path(argc > 2 ? argv[2] : "/tmp") /
                                      ("amplior-codec-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string jpg = (dir / "scene.jpg").string(), ppm = (dir / "scene.ppm").string(),
                      out = (dir / "out.jpg").string();
    const unsigned W = 6000, H = 4000;
    {
        CISImageEx scene;
        MakeScene(scene, W, H);
        scene.JpegQuality = 92;
        if (scene.Save(jpg) != IS_OK) {
            std::fprintf(stderr, "cannot write %s\n", jpg.c_str());
            return 1;
        }
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << W << " " << H << "\n255\n";
        f.write(reinterpret_cast<const char*>(scene.Pixels()), std::streamsize(scene.BufferBytes()));
    }
    const bool haveTools = Run({"djpeg", "-outfile", "/dev/null", jpg}) && Run({"cjpeg", "-outfile", "/dev/null", ppm});

    // Peak memory of one full load, measured from a cleared high-water mark.
    long loadPeakKb = -1, baseKb = -1;
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        baseKb = PeakRssKb();
        CISImageEx p;
        p.Load(jpg);
        loadPeakKb = PeakRssKb();
    }

    CISImageEx picture;
    const double full = BestOf(runs, [&] { return picture.Load(jpg) == IS_OK && picture.Width == W; });
    CISImageEx small;
    small.SetJpegTargetSize(160, 100);
    const double reduced = BestOf(runs, [&] { return small.Load(jpg) == IS_OK && small.Width == W / 8; });
    const double encode = BestOf(runs, [&] { return picture.Save(out) == IS_OK; });

    double djpeg = -1, djpeg8 = -1, cjpeg = -1;
    if (haveTools) {
        djpeg = BestOf(runs, [&] { return Run({"djpeg", "-outfile", "/dev/null", jpg}); });
        djpeg8 = BestOf(runs, [&] { return Run({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", jpg}); });
        cjpeg = BestOf(runs, [&] { return Run({"cjpeg", "-quality", "96", "-outfile", "/dev/null", ppm}); });
    }

    std::printf("JPEG %ux%u (%.1f MB file), best of %d runs\n", W, H,
                double(std::filesystem::file_size(jpg)) / 1e6, runs);
    std::printf("%-34s %10s %12s %8s\n", "operation", "ours ms", "libjpeg ms", "ratio");
    auto line = [&](const char* what, double ours, double ref) {
        if (ref > 0)
            std::printf("%-34s %10.1f %12.1f %8.2f\n", what, ours, ref, ours / ref);
        else
            std::printf("%-34s %10.1f %12s %8s\n", what, ours, "n/a", "n/a");
    };
    line("decode full (Load vs djpeg)", full, djpeg);
    line("decode 160x100 target (1/8)", reduced, djpeg8);
    line("encode q96 (Save vs cjpeg)", encode, cjpeg);
    std::printf("reduced decode is %.1fx faster than full\n", full / reduced);
    std::printf("peak memory of one Load: %.1f MB above start, picture %.1f MB\n",
                double(loadPeakKb - baseKb) / 1024.0, double(W) * H * 3 / 1048576.0);
    if (!haveTools)
        std::printf("djpeg/cjpeg not found: install libjpeg-turbo-progs for the reference figures\n");
    std::filesystem::remove_all(dir);
    return 0;
}
