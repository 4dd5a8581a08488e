#pragma once
// "Load this file at this size": one thumbnail, decoded on whatever thread calls it. The size the file's
// header announces is checked first: a picture too large to decode for one cell is not decoded and gets
// the "Too large" card naming its size. JPEGs are decoded at a reduced DCT scale near the box, camera RAW
// files through their embedded preview; transparency shows on a checkerboard as in the main view; the
// picture is scaled down into the box. A file that cannot be read becomes the "File Corrupted" card.
// Returns QImage only (RGB888), never a QPixmap, so the loader thread may call it.
#include <QImage>
#include <QSize>
#include <QString>

namespace ThumbnailDecode {

struct Result {
    QImage image;
    bool corrupted = false;
    bool tooLarge = false; // not decoded: the card says why
};

Result Decode(const QString& path, QSize box);
// A box-sized grey card with both diagonals and "File Corrupted" in white at the top left.
QImage CorruptedCard(QSize box);
// A box-sized grey card saying "Too large to show" over `detail` (the picture's size), centred.
QImage TooLargeCard(QSize box, const QString& detail);

}  // namespace ThumbnailDecode
