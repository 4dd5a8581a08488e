#pragma once
// The view's own message texts: a picture that cannot be opened says which file and why. A line feed
// separates the message box's header from its body.
#include <QString>

namespace ViewTexts {

// No dropped file has a name the drop takes (".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tga", ".psd").
QString DropRefused(const QString& file);
// The file could not be loaded; `reason` is the load's own sentence (empty: the file's state is described).
QString LoadFailed(const QString& file, const QString& reason = {});

// Files named to be opened that do not exist (or are folders): each by its whole path.
QString NotFound(const QStringList& files);
// A suffix the output panel or the batch dialog refuses: `reason` is OutputNaming::CheckSuffix's sentence.
QString SuffixRefused(const QString& suffix, const QString& reason);

} // namespace ViewTexts
