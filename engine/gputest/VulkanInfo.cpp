#include "engine/gputest/VulkanInfo.h"

#include "engine/core/UserDiffData.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace VulkanInfo {

QString FindTool(const QString& programFolder)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("vulkaninfo.exe");
#else
    const QString name = QStringLiteral("vulkaninfo");
#endif
    if (!programFolder.isEmpty()) {
        const QFileInfo beside(programFolder + QLatin1Char('/') + name);
        if (beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("vulkaninfo"));
}

QStringList Arguments(const QString& reportPath)
{
    return {QStringLiteral("--summary"), QStringLiteral("-o"), reportPath};
}

QString Run(const QString& programFolder, const QString& reportPath)
{
    const QString report = reportPath.isEmpty()
                               ? CUserDiffData::WorkFolder().FilePath(QStringLiteral("vulkan.txt"))
                               : reportPath;
    QFile::remove(report);
    const QString tool = FindTool(programFolder);
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.setProgram(tool);
    process.setArguments(Arguments(report));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(2000))
        return {};
    // Wait for the tool to finish its report, about 2.1 s at most, with events flowing; a report that is
    // still being written when the time is up is shown as far as it got.
    QDeadlineTimer deadline(2100);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(20);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
    }
    return QFileInfo::exists(report) ? report : QString();
}

} // namespace VulkanInfo
