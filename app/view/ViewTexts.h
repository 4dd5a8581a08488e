#pragma once
// The view's own message texts: a picture that cannot be opened says which file and why. A line feed
// separates the message box's header from its body.
#include <QString>

namespace ViewTexts {

// No dropped file has a name the drop takes (".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tga", ".psd").
QString DropRefused(const QString& file);
// The file was taken but could not be read; `reason` says why (empty: the file's state is described).
QString LoadFailed(const QString& file, const QString& reason = {});

} // namespace ViewTexts
