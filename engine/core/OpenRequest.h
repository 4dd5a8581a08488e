#pragma once
// "Open with Amplior": the desktop entry starts the program as `amplior --open FILE...`. The first file
// becomes the document and every file goes into the batch list. A plain path on the command line (no
// --open) is not opened.
#include <QStringList>

namespace OpenRequest {

inline constexpr const char* kOption = "--open";

// The files after --open, in order, from the program's arguments (the program name first, as
// QCoreApplication::arguments() gives them). Empty without the option; names of missing files and
// folders are left out; a second --open adds to the list.
QStringList Files(const QStringList& arguments);
// The names after --open that Files leaves out (no such file, or a folder), as given, so the program can
// say that they were not found.
QStringList Missing(const QStringList& arguments);

} // namespace OpenRequest
