#include "engine/pipeline/RawExchange.h"

#include "imaging/exchange/RawPixelFile.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace RawExchange {

bool WriteInput(const QString& file, const CISImageEx& picture)
{
    if (picture.IsEmpty() || picture.BitsPerPixel != 24)
        return false;
    const CStatus s = WriteRawPixelFile(QFile::encodeName(file).toStdString(), int32_t(picture.Width),
                                        int32_t(picture.Height), 3, picture.Pixels());
    if (!s) {
        QFile::remove(file);
        return false;
    }
    return true;
}

CReadResult ReadResult(const QString& file, CISImageEx& picture)
{
    QFile in(file);
    if (!in.exists())
        return CReadResult::Missing;
    if (!in.open(QIODevice::ReadOnly))
        return CReadResult::Unreadable;
    char header[12];
    if (in.read(header, 12) != 12)
        return CReadResult::Unreadable;
    const int32_t width = qFromLittleEndian<qint32>(header);
    const int32_t height = qFromLittleEndian<qint32>(header + 4);
    const int32_t channels = qFromLittleEndian<qint32>(header + 8);
    // Only what the process writes is accepted: three channels, a size the container can hold.
    if (width <= 0 || height <= 0 || channels != 3 ||
        uint64_t(width) * uint64_t(height) * 3 > kRawMaxPixelBytes)
        return CReadResult::Unreadable;
    CISImageEx result;
    if (result.Create(unsigned(width), unsigned(height), 24) != IS_OK)
        return CReadResult::Unreadable;
    const qint64 rowBytes = qint64(width) * 3;
    unsigned y = 0;
    for (; y < unsigned(height); ++y) {
        uint8_t* row = result.Row(y);
        const qint64 got = in.read(reinterpret_cast<char*>(row), rowBytes);
        if (got <= 0)
            break;
        if (got < rowBytes) // a last row filled only in part
            std::memset(row + got, 0, size_t(rowBytes - got));
    }
    // Rows a short file leaves unfilled are black rather than whatever the memory held.
    for (; y < unsigned(height); ++y)
        std::memset(result.Row(y), 0, size_t(rowBytes));
    result.SwapRedBlue();
    picture.TakeOver(result);
    return CReadResult::Ok;
}

} // namespace RawExchange
