#include "browser/loader/ThumbnailDecode.h"

#include "browser/grid/GridGeometry.h"
#include "imaging/CISImageEx.h"

#include <QFont>
#include <QPainter>

namespace ThumbnailDecode {

QImage CorruptedCard(QSize box)
{
    QImage card(box.expandedTo(QSize(1, 1)), QImage::Format_RGB888);
    card.fill(QColor(128, 128, 128));
    QPainter p(&card);
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, card.width() - 1, card.height() - 1);
    p.drawLine(card.width() - 1, 0, 0, card.height() - 1);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QRect(10, 0, card.width() - 10, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("File Corrupted"));
    return card;
}

namespace {

QImage ToQImage(const CISImageEx& pic)
{
    const QImage view(pic.Pixels(), int(pic.Width), int(pic.Height), int(pic.RowBytes()), QImage::Format_RGB888);
    return view.copy();
}

}  // namespace

Result Decode(const QString& path, QSize box)
{
    const std::u16string file = path.toStdU16String();
    CISImageEx pic;
    pic.AutoRotate = 1; // thumbnails stand upright as the camera held them
    pic.SetJpegTargetSize(box.width(), box.height());
    const unsigned rc = CISImageEx::IsRawFileName(file) ? pic.LoadRawThumbnail(file) : pic.Load(file);
    if (rc != 0 || pic.Width == 0 || pic.Height == 0 || (pic.BitsPerPixel != 24 && pic.ConvertToRGB() != 0))
        return {CorruptedCard(box), true};
    const QSize fitted = GridGeometry::FitDown(QSize(int(pic.Width), int(pic.Height)), box);
    if (fitted != QSize(int(pic.Width), int(pic.Height))) {
        CISImageEx small;
        if (small.ResizeRGBFrom(pic, unsigned(fitted.width()), unsigned(fitted.height()), 18) != 0)
            return {CorruptedCard(box), true};
        return {ToQImage(small), false};
    }
    return {ToQImage(pic), false};
}

}  // namespace ThumbnailDecode
