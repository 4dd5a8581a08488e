#pragma once
// The browser's own artwork, from the program's resources (browser/art/browser.qrc): star pictures,
// folder icons, the thumbnail placeholder (tinted as the grid shows it), the preview badge (a
// grey-level mask), the close box and the tree's four 20 × 11 icons. A picture that is missing gives
// a null image and its place stays empty.
#include <QImage>

namespace BrowserArt {

QImage Star();          // favourite tab and favourite tree row
QImage StarHot();       // highlighted star (pointer over it, blink)
QImage StarEmpty();     // tree row of a folder that is not a favourite
QImage Folder();        // folder item
QImage ParentFolder();  // parent entry ".."
// The placeholder with its channels tinted: red × 1/2.6, green × 1/1.9, blue × 2/3 + 16, clamped.
QImage Placeholder();
// Grey levels 0..255 of the preview badge (Format_Grayscale8).
QImage PreviewBadge();
QImage CloseBox();      // magenta already made transparent
// Tree icon 0 drive, 1 folder, 2 favourite folder, 3 desktop or pictures (magenta made transparent).
QImage TreeIcon(int index);

// Applies the placeholder tint to an RGB picture (exposed for tests).
QImage Tint(const QImage& image);
// Makes RGB(255, 0, 255) pixels transparent.
QImage MagentaTransparent(const QImage& image);

}  // namespace BrowserArt
