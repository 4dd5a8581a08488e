#pragma once
// What the engine's pipeline benchmarks share: a home of their own (settings, working folder and endpoint
// never meet another run), the scripted stand-in for the neural process, and a photo-like picture.
#include "engine/runner/BridgeRunner.h"
#include "imaging/CISImageEx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

// A temporary home set as HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, with the stand-in's script; made
// before the application object, so everything the run reads and writes lies inside it.
class CStandInHome {
public:
    explicit CStandInHome(const char* script)
    {
        QDir(m_root.path()).mkpath("home/.config");
        QDir(m_root.path()).mkpath("runtime");
        QFile::setPermissions(m_root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", m_root.filePath("home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_root.filePath("home/.config").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_root.filePath("runtime").toLocal8Bit());
        qputenv("AMPLIOR_FAKE_SCRIPT", script);
    }
    QString FilePath(const QString& name) const { return m_root.filePath(name); }

    // Runs the stand-in beside this program instead of the neural process; false (and says so) when it
    // is not built. Needs the application object.
    static bool UseStandIn()
    {
        const QString standIn = QCoreApplication::applicationDirPath() + "/fake_neural_process";
        if (!QFile::exists(standIn)) {
            std::fprintf(stderr, "%s is missing: build the target fake_neural_process\n", qPrintable(standIn));
            return false;
        }
        CBridgeRunner::SetProgramOverride(standIn);
        return true;
    }

private:
    QTemporaryDir m_root;
};

// A figure of this process's memory from /proc/self/status in MiB: "VmRSS:" now, "VmHWM:" the peak since
// the last ResetPeak(); -1 when unknown.
inline double MemoryMiB(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Starts a new peak: the kernel sets the peak to the present resident size.
inline void ResetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A photo-like picture: smooth gradients with texture and noise, so JPEG has real work to do.
inline void MakePhoto(CISImageEx& pic, unsigned w, unsigned h)
{
    pic.Create(w, h, 24);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = pic.Row(y);
        for (unsigned x = 0; x < w; ++x) {
            const int base = int(128 + 80 * std::sin(x * 0.01) * std::cos(y * 0.013));
            row[x * 3 + 0] = uint8_t(std::clamp(base + noise(rng) + int(x % 37), 0, 255));
            row[x * 3 + 1] = uint8_t(std::clamp(base / 2 + noise(rng) + int(y % 23), 0, 255));
            row[x * 3 + 2] = uint8_t(std::clamp(255 - base + noise(rng), 0, 255));
        }
    }
}
