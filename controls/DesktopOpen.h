#pragma once
// Handing a file or a web address to the desktop ("open" it with the user's viewer or browser). A desktop
// without a program for it is not an error the user would otherwise notice: the caller shows
// NoHandlerText, which names the path or address so it can be opened by hand.
#include <QString>

namespace DesktopOpen {

// An existing path is opened as a local file, anything else as an address. False when the desktop has
// no program that takes it.
bool Launch(const QString& pathOrUrl);

// "Can't open ..." with the path or address and what to do instead.
QString NoHandlerText(const QString& pathOrUrl);

} // namespace DesktopOpen
