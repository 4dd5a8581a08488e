#pragma once
// Path helpers on text paths with the platform's native separator ("\" on Windows, "/" elsewhere).
// They work on the text only, with the rules the engine's output naming relies on.
#include <QString>

namespace PathHelpers {

QChar Separator();
// The text before the last separator, with one trailing separator removed if it still ends with one;
// the whole text when there is no separator.
QString FolderOf(const QString& path);
// The text after the last separator; the whole text when there is none.
QString FileNameOf(const QString& path);
// The text before the last "."; the whole text when there is none.
QString WithoutExtension(const QString& name);
// The text with a separator appended, unless it is empty or already ends with one.
QString WithTrailingSeparator(const QString& folder);
// False for an empty path, otherwise whether the file system has an entry (file or folder) there.
bool FileExists(const QString& path);

} // namespace PathHelpers
