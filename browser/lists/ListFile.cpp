#include "browser/lists/ListFile.h"

#include "engine/core/RegularQFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <optional>

namespace BrowserLists {
namespace {

// A cursor over untrusted bytes: every read says whether the bytes were there.
class CReader {
public:
    explicit CReader(const QByteArray& bytes) : m_data(bytes) {}
    qsizetype Left() const { return m_data.size() - m_pos; }
    std::optional<quint32> Read(int bytes)
    {
        if (Left() < bytes)
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += bytes;
        switch (bytes) {
        case 1: return p[0];
        case 2: return qFromLittleEndian<quint16>(p);
        default: return qFromLittleEndian<quint32>(p);
        }
    }
    const char* Take(qsizetype bytes)
    {
        const char* p = m_data.constData() + m_pos;
        m_pos += bytes;
        return p;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

// The archive's length prefix: one byte below 0xFF, else a 16-bit length below 0xFFFF, else a 32-bit
// one. The 16-bit value 0xFFFE is the UTF-16 marker and sets `wide`. A 64-bit length (0xFFFFFFFF) is
// refused: no list entry comes near it.
std::optional<quint32> ReadLength(CReader& in, bool& wide)
{
    for (int markers = 0; markers < 2; ++markers) {
        auto b = in.Read(1);
        if (!b)
            return std::nullopt;
        if (*b < 0xFF)
            return *b;
        auto w = in.Read(2);
        if (!w)
            return std::nullopt;
        if (*w == 0xFFFE) {
            if (wide)
                return std::nullopt; // a second marker: not a string of this form
            wide = true;
            continue;
        }
        if (*w < 0xFFFF)
            return *w;
        auto d = in.Read(4);
        if (!d || *d == 0xFFFFFFFFu)
            return std::nullopt;
        return *d;
    }
    return std::nullopt;
}

std::optional<QString> ReadString(CReader& in)
{
    bool wide = false;
    const auto length = ReadLength(in, wide);
    if (!length)
        return std::nullopt;
    const qsizetype bytes = qsizetype(*length) * (wide ? 2 : 1);
    if (bytes > in.Left())
        return std::nullopt;
    const char* p = in.Take(bytes);
    if (!wide)
        return QString::fromLatin1(p, bytes); // the 8-bit form: one byte per character (Windows Latin)
    QString s(qsizetype(*length), Qt::Uninitialized);
    for (quint32 i = 0; i < *length; ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(p) + 2 * i));
    return s;
}

void AppendLE(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

}  // namespace

QStringList ParseList(const QByteArray& bytes)
{
    CReader in(bytes);
    QStringList list;
    const auto count = in.Read(4);
    if (!count)
        return list;
    const qint32 n = qint32(*count);
    if (n <= 0)
        return list;
    // Every string takes at least one byte: a count beyond the bytes left is damage, not a size to
    // reserve for.
    list.reserve(int(std::min<qsizetype>(n, in.Left())));
    for (qint32 i = 0; i < n; ++i) {
        auto s = ReadString(in);
        if (!s)
            break;
        list.append(*s);
    }
    return list;
}

QByteArray SerializeList(const QStringList& list)
{
    QByteArray out;
    AppendLE(out, quint32(list.size()), 4);
    for (const QString& s : list) {
        out.append(char(0xFF));
        AppendLE(out, 0xFFFE, 2);
        const quint32 n = quint32(s.size());
        if (n < 0xFF) {
            AppendLE(out, n, 1);
        } else if (n < 0xFFFE) {
            out.append(char(0xFF));
            AppendLE(out, n, 2);
        } else {
            out.append(char(0xFF));
            AppendLE(out, 0xFFFF, 2);
            AppendLE(out, n, 4);
        }
        for (QChar c : s)
            AppendLE(out, c.unicode(), 2);
    }
    return out;
}

QString ListFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Amplior");
    QDir().mkpath(folder);
    return folder;
}

QStringList LoadList(const QString& path)
{
    QFile file(path);
    if (!OpenRegularQFile(file))
        return {};
    // A list of thousands of long paths stays far below this; a bigger file is not one of ours.
    constexpr qint64 kLargest = 64 * 1024 * 1024;
    if (file.size() > kLargest)
        return {};
    return ParseList(file.readAll());
}

bool SaveList(const QString& path, const QStringList& list)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = SerializeList(list);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList CompactCollection(const QStringList& collection)
{
    QStringList kept;
    for (const QString& s : collection)
        if (!s.isEmpty())
            kept.append(s);
    return kept;
}

}  // namespace BrowserLists
