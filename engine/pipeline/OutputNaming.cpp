#include "engine/pipeline/OutputNaming.h"

#include "engine/core/PathHelpers.h"
#include "imaging/FileErrors.h"

#include <QFile>

#include <cerrno>

using namespace PathHelpers;

namespace OutputNaming {

QString Base(const QString& sourcePath, const COutputSettings& settings)
{
    const QString sourceFolder = FolderOf(sourcePath);
    const QString title = WithoutExtension(FileNameOf(sourcePath));
    QString folder;
    if (settings.saveToFolder == 1) {
        folder = WithTrailingSeparator(settings.folder);
        if (folder.isEmpty())
            folder = sourceFolder + Separator();
    } else {
        folder = sourceFolder + Separator();
    }
    return folder + title + u'_' + settings.suffix;
}

QString Extension(const COutputSettings& settings)
{
    return settings.format == 1 ? QStringLiteral(".png") : QStringLiteral(".jpg");
}

QString Unique(const QString& base, const QString& extension, const std::function<bool(const QString&)>& exists)
{
    QString name = base + extension;
    for (int counter = 1; exists(name) && counter < 1000000; ++counter)
        name = base + QStringLiteral("_%1").arg(counter, 3, 10, QLatin1Char('0')) + extension;
    return name;
}

QString Reserve(const QString& base, const QString& extension, QString* error)
{
    // Each round takes the first name that does not exist and creates it exclusively; when another run
    // created it in between, the next round moves on to the next counter.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString name = Unique(base, extension, FileExists);
        QFile file(name);
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        const int err = errno; // the failed open(2)'s reason
        if (!FileExists(name)) { // not a race: the folder is missing, not writable, or the disk full
            if (error)
                *error = name + QStringLiteral(": ") + QString::fromStdString(WriteFailureReason(err));
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("no free output name");
    return {};
}

} // namespace OutputNaming
