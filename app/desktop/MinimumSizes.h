#pragma once
// The smallest main view that still shows everything it draws without overlap: the two lower captions
// (the before caption and the longest result caption, in the large font) each fit the half of the view
// they are centred in, the processing screen keeps a usable progress bar, and the picture screen's upper
// area keeps some height. The frame gives the view this minimum, so on a small or high-DPI screen the
// docked panels give way before the captions meet.
#include <QSize>

class QFontMetrics;

namespace MinimumSizes {

// `large`: the view's large font; L its height in pixels.
QSize View(const QFontMetrics& large, int L);

}  // namespace MinimumSizes
