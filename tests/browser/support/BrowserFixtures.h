#pragma once
// Small fixtures for the browser tests: real pictures written by the picture container into a
// temporary folder.
#include "imaging/CISImageEx.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace browser_test {

// A w × h 24-bit picture of one colour (red, green, blue), written in the format of the extension.
inline bool MakePicture(const QString& path, unsigned w, unsigned h, uint8_t r = 200, uint8_t g = 120, uint8_t b = 40)
{
    CISImageEx pic;
    if (pic.Create(w, h, 24) != 0)
        return false;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            uint8_t* p = pic.Row(y) + 3 * x;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return pic.Save(path.toStdU16String()) == 0;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace browser_test
