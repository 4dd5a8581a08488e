#pragma once
// "Load this file at this size": one thumbnail, decoded on whatever thread calls it. JPEGs are decoded
// at a reduced DCT scale near the box, camera RAW files through their embedded preview; the picture is
// scaled down into the box. A file that cannot be read becomes the "File Corrupted" card. Returns
// QImage only (RGB888), never a QPixmap, so the loader thread may call it.
#include <QImage>
#include <QSize>
#include <QString>

namespace ThumbnailDecode {

struct Result {
    QImage image;
    bool corrupted = false;
};

Result Decode(const QString& path, QSize box);
// A box-sized grey card with both diagonals and "File Corrupted" in white at the top left.
QImage CorruptedCard(QSize box);

}  // namespace ThumbnailDecode
