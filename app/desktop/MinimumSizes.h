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

// The widths the two panes start with in a window `room` pixels wide beside the view's minimum: each its
// measured width where there is room; where there is not, the left pane (whose list shortens its texts)
// gives way first, then the right one (whose panel scrolls), neither below its own minimum.
struct CPaneWidths {
    int left;
    int right;
    bool operator==(const CPaneWidths&) const = default;
};
CPaneWidths PaneWidths(int room, int leftWanted, int rightWanted, int leftMinimum, int rightMinimum);

}  // namespace MinimumSizes
