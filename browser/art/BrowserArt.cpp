/*
 * Loads the browser's artwork from the compiled-in resources under ":/browser/" and registers the
 * resource file on the first load. It also makes the variants the grid paints: a tinted
 * placeholder, a grey-level badge, and pictures whose magenta pixels become transparent.
 */
#include "browser/art/BrowserArt.h"

#include <QtGlobal>
#include <algorithm>

// The resources live in a static library: register them before the first use.
static void InitBrowserResources()
{
    Q_INIT_RESOURCE(browser);
}

namespace BrowserArt {
namespace {

QImage Load(const char* name)
{
    // A function-local static runs the registration once, before the first resource path is
    // opened.
    static const bool registered = (InitBrowserResources(), true);
    (void)registered;
    return QImage(QStringLiteral(":/browser/") + QLatin1String(name));
}

}  // namespace

QImage Star() { return Load("star1.png"); }
QImage StarHot() { return Load("star2.png"); }
QImage StarEmpty() { return Load("star_empty.png"); }
QImage Folder() { return Load("folder_c.png"); }
QImage ParentFolder() { return Load("folder_b.png"); }

QImage Tint(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = row[x];
            // Stored byte order blue, green, red: byte0 = blue, byte1 = green, byte2 = red.
            const int b = std::min(255, int(qBlue(c) / 2.6));
            const int g = std::min(255, int(qGreen(c) / 1.9));
            const int r = std::min(255, int(qRed(c) * 2.0 / 3.0) + 16);
            row[x] = qRgba(r, g, b, qAlpha(c));
        }
    }
    return out;
}

QImage Placeholder() { return Tint(Load("placeholder.png")); }

QImage PreviewBadge() { return Load("preview_badge.png").convertToFormat(QImage::Format_Grayscale8); }

QImage MagentaTransparent(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFF00FF)
                row[x] = 0;
    }
    return out;
}

QImage CloseBox() { return MagentaTransparent(Load("close.png")); }

QImage TreeIcon(int index)
{
    // The strip is loaded once and kept; icons sit side by side, so icon 2 is the 20 × 11 block
    // starting at x 40.
    static const QImage strip = MagentaTransparent(Load("tree_icons.png"));
    if (strip.isNull() || index < 0 || index > 3)
        return {};
    return strip.copy(20 * index, 0, 20, 11);
}

}  // namespace BrowserArt
