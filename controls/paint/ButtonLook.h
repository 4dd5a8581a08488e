#pragma once
// Colours and shapes of the dark buttons, check boxes, radio buttons and combo boxes by state.
#include <QPoint>
#include <QRgb>
#include <vector>

namespace ButtonLook {

struct Shading {
    QRgb top;     // vertical gradient, top
    QRgb bottom;  // vertical gradient, bottom
    QRgb outer;   // one-pixel outer frame (push buttons) or frame and mark (boxes)
    QRgb inner;   // one-pixel inner frame (push buttons only)
};

enum class PushState { Disabled, Pressed, Hovered, Normal };

// Precedence: disabled, pressed, hovered, then (focused default button or emphasis) draw as pressed.
PushState PushStateOf(bool enabled, bool pressed, bool hovered, bool focusedDefault, bool emphasis);
// The painting table of push buttons; variant 0 grey, 1 red (red only changes the pressed and hovered
// rows).
Shading PushShading(PushState state, int variant);
// The fill behind a button: RGB(80,85,100) in the bottom bar, else the face colour.
QRgb ButtonBackground(bool bottomBar);

// The painting table of check-box and radio boxes (disabled: face fill, frame RGB(108,113,132)).
Shading BoxShading(bool enabled, bool checked, bool hovered);
// Text colour of check boxes and radio buttons.
QRgb BoxTextColour(bool enabled, bool bottomBar, bool hovered);

constexpr int kBoxSize = 12;
constexpr int kBoxTop = 2;
constexpr int kTextGap = 6;
// The tick: 21 single pixels, three pixels thick, relative to the box's top-left corner.
std::vector<QPoint> TickPixels();
// The combo's drop arrow: rows of 5, 3 and 1 pixels; offsets relative to the glyph's top-left corner.
std::vector<QPoint> DropArrowPixels();

}  // namespace ButtonLook
