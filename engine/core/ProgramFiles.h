#pragma once
// Files that come with the program, found relative to the program's own folder so an installed tree
// works from any prefix: <prefix>/lib/amplior/ holds the programs, <prefix>/share/doc/amplior/ the
// documentation.
#include <QString>

namespace ProgramFiles {

// The README that Help > "Home Page" opens: the installed one beside the program's folder, else (a
// program run from the build tree) the source tree's. Empty when neither exists.
QString DocumentationFile(const QString& programFolder = QString());

} // namespace ProgramFiles
