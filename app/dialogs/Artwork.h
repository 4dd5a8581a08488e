#pragma once
// The program's own artwork, kept as SVG in the program's resources: the splash and About picture, the
// application icon and the close-box icon.
#include <QIcon>
#include <QPixmap>

namespace Artwork {

// The splash/About picture at its natural size (480 x 280).
QPixmap SplashPicture();
QIcon ApplicationIcon();
QPixmap CloseIcon(int size = 16);

}  // namespace Artwork
