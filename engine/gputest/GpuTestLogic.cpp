#include "engine/gputest/GpuTestLogic.h"
#include "engine/core/RegularQFile.h"
#include "imaging/contract/NeuralContract.h"

#include <QFile>

#include <cstring>

namespace GpuTestLogic {

QStringList Arguments(bool cpuOnly, bool forceGpu, int gpuId)
{
    QStringList args{QStringLiteral("-i"), QString::fromUtf8(NeuralContract::kFullInput), QStringLiteral("-m"), QStringLiteral("01DFC")};
    if (cpuOnly)
        args << QStringLiteral("-g") << QStringLiteral("-1");
    else if (forceGpu)
        args << QStringLiteral("-g") << QString::number(gpuId);
    return args;
}

int SpeedRanking(uint32_t elapsedMs)
{
    if (elapsedMs == 0)
        return -1;
    return static_cast<int>(4000.0 / elapsedMs * 100.0);
}

QString TimingText(uint32_t elapsedMs)
{
    QString text = QStringLiteral("Finished in %1 ms\r\n").arg(elapsedMs);
    const int ranking = SpeedRanking(elapsedMs);
    if (ranking < 0)
        return text;
    text += QStringLiteral("Speed ranking %1% (higher is better)\r\n").arg(ranking);
    if (ranking < 20)
        text += GpuTestText::kVerySlow;
    else if (ranking < 40)
        text += GpuTestText::kSlow;
    return text;
}

namespace {

// atoi: optional white space and sign, then leading decimal digits; 0 when there are none.
int LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 1000000000)
        value = value * 10 + (text[i++].unicode() - u'0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

QString DeviceShownText(const QString& line)
{
    const int bar = line.indexOf(u'|');
    if (bar >= 4)
        return line.left(bar) + QStringLiteral(" (GPU ID: ") + line.mid(bar + 1) + QStringLiteral(")");
    return line;
}

CMessage ParseMessage(const QString& message)
{
    CMessage parsed;
    if (message.size() < 6) {
        parsed.isProgress = true;
        parsed.progress = message == QLatin1String("END") || message == QLatin1String("SAV") ? 100 : LeadingInteger(message);
        return parsed;
    }
    parsed.isProgress = false;
    parsed.logText = QStringLiteral("Supported GPU Detected: ") + DeviceShownText(message) + QStringLiteral("\r\nWorking...\r\n");
    return parsed;
}

void ReadResult(const QString& file, CResult& result)
{
    result.opened = false;
    result.width = result.height = result.channels = 0;
    result.probe = 0;
    result.picture.Free();
    QFile in(file);
    if (!OpenRegularQFile(in))
        return;
    int32_t header[3] = {0, 0, 0};
    if (in.read(reinterpret_cast<char*>(header), sizeof(header)) != qint64(sizeof(header)))
        return;
    result.opened = true;
    result.width = header[0];
    result.height = header[1];
    result.channels = header[2];
    if (result.width < 1 || result.height < 1)
        return; // probe 0: unusable
    if (result.channels != 1 && result.channels != 3 && result.channels != 4) {
        result.opened = false; // not a picture this program writes or reads
        return;
    }
    // The container refuses sizes over its pixel and buffer limits before allocating anything.
    if (result.picture.Create(unsigned(result.width), unsigned(result.height), unsigned(result.channels) * 8) != IS_OK) {
        result.opened = false;
        return;
    }
    const size_t rowBytes = size_t(result.width) * size_t(result.channels);
    std::memset(result.picture.Pixels(), 0, result.picture.BufferBytes());
    for (int y = 0; y < result.height; ++y) {
        const qint64 got = in.read(reinterpret_cast<char*>(result.picture.Row(unsigned(y))), qint64(rowBytes));
        if (got < qint64(rowBytes))
            break;
    }
    const size_t probeAt = size_t(30) * (size_t(result.width) + 1);
    if (probeAt < result.picture.BufferBytes())
        result.probe = result.picture.Pixels()[probeAt];
}

QString CheckText(const CResult& result, int testWidth)
{
    QString text = result.width == 4 * testWidth ? GpuTestText::kCompletedOk : GpuTestText::kMismatch;
    if (result.probe == 0)
        text += GpuTestText::kUnusable;
    return text;
}

} // namespace GpuTestLogic
