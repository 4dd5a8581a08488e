#include "engine/core/OpenRequest.h"

#include <QFileInfo>

namespace OpenRequest {

QStringList Files(const QStringList& arguments)
{
    QStringList files;
    bool opening = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String(kOption)) {
            opening = true;
            continue;
        }
        if (!opening)
            continue;
        const QFileInfo info(a);
        if (info.isFile())
            files << info.absoluteFilePath();
    }
    return files;
}

} // namespace OpenRequest
