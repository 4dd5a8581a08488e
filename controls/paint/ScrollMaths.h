#pragma once
// Scrolling arithmetic shared by the dark list, the switch panel and the browser's owner-drawn lists:
// offsets are 0 at the top and negative further down.
#include <QRect>

namespace ScrollMaths {

constexpr int kListRowHeight = 16;

// The lowest offset a list may rest at: client height - rows x row height, never above 0 (a short
// list rests at the top).
int ListMinimumOffset(int clientHeight, int rows, int rowHeight = kListRowHeight);
// The offset after Select(index): a row below the visible area ends up three rows from the top
// (top - 16 x index + 48), a row above it at the top (-16 x index); a visible row keeps the offset.
int SelectOffset(int index, int offset, int clientTop, int clientHeight);
// One tick of the spring-back timer: 20 % of the distance per tick below the minimum, x 1/1.4 above
// 0, offsets 1 to 4 snap to 0. Returns the offset unchanged when it lies within [minimum, 0].
int SpringBackStep(int offset, int minimum);
bool NeedsSpringBack(int offset, int minimum);

struct Thumb {
    int top;     // first pixel, from the strip's top
    int length;  // in pixels
};
// Thumb of a thin scroll strip over `visible` pixels: length max(minLength, visible + minimum),
// position (visible - length) x offset / minimum (0 when nothing scrolls).
Thumb StripThumb(int visible, int minimum, int offset, int minLength);
// The offset that puts the thumb's top at `thumbTop` (inverse of StripThumb), clamped to [minimum, 0].
int OffsetForThumbTop(int visible, int minimum, int thumbTop, int minLength);

// Switch panel (d = panel height, e = page content height).
bool SwitchScrollActive(int panelHeight, int contentHeight);
// Thumb of the switch panel's right strip: length 20 with position trunc(-offset x (d-20)/(e-d)) when
// 2d - e <= 20, else length 2d - e at position -offset.
Thumb SwitchThumb(int d, int e, int offset);
// A press on the bottom strip jumps to the end when the offset is above (d - e) / 2, else to the top.
int SwitchBottomStripTarget(int d, int e, int offset);
// The bottom strip's glyphs point up when the offset is below (d - e) / 2.
bool SwitchGlyphsPointUp(int d, int e, int offset);
int ClampOffset(int offset, int minimum);

// Wheel events come in eighths of a degree, 120 to a notch. Touchpads and high-resolution wheels send
// many small steps (15, 8, even 1); a list that turned each into whole notches, or into whole pixels,
// would drop them. The accumulator keeps what a step leaves below one pixel, so that any run of small
// steps scrolls exactly as far as the notches they add up to.
class WheelAccumulator {
public:
    // The pixels this step scrolls at `pixelsPerNotch` (positive towards the top, as the delta).
    int Pixels(int angleDelta, int pixelsPerNotch);
    void Reset() { m_remainder = 0; }

private:
    long long m_remainder = 0; // in 1/120 pixel
};

// A standard scroll bar's parts along its length (arrows at both ends, thumb in the track).
struct BarLayout {
    int arrow;       // arrow button length
    int trackStart;  // first pixel of the track
    int trackLength;
    int thumbStart;  // first pixel of the thumb (absolute along the bar)
    int thumbLength; // 0 when there is no room for a thumb or nothing scrolls
};
BarLayout ScrollBarLayout(int length, int thickness, int minimum, int maximum, int page, int value);
// The value that puts the thumb's start at `thumbStart`.
int ScrollBarValueAt(const BarLayout& layout, int minimum, int maximum, int thumbStart);

}  // namespace ScrollMaths
