#pragma once
// A QFile opened for reading through the program's one regular-file open (imaging/io/RegularFile.h): a
// named pipe, a device or a folder at the name is refused at once instead of blocking the caller.
#include "imaging/io/RegularFile.h"

#include <QFile>

// Opens `file` (its fileName()) read-only when it is a regular file; false otherwise, `file` closed.
inline bool OpenRegularQFile(QFile& file, QIODevice::OpenMode extra = {})
{
    CUniqueFd fd;
    if (!OpenRegularFile(QFile::encodeName(file.fileName()).toStdString(), fd))
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle))
        return false;
    fd.Release(); // the QFile closes it
    return true;
}
