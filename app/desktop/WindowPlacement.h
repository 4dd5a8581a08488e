#pragma once
// Where the main window comes back: its normal (not maximised) rectangle and whether it was maximised,
// kept in the settings profile as a few bytes, and the rules that put a stored rectangle onto the screen
// the window opens on now (which may be smaller than the one it was stored on, or gone).
#include <QByteArray>
#include <QRect>
#include <QSize>
#include <optional>

class QScreen;
class QWidget;

namespace WindowPlacement {

struct CPlacement {
    QRect normal;  // the window's client rectangle when shown normal
    bool maximised = false;
    bool operator==(const CPlacement&) const = default;
};

QByteArray Encode(const CPlacement& placement);
// Empty for bytes that are not a placement or hold an empty rectangle.
std::optional<CPlacement> Decode(const QByteArray& bytes);

// The first start's window: 7/8 of the available area (but at least 1024 x 700 where the area allows),
// centred.
QRect FirstStart(const QRect& available);

// A stored rectangle on the available area: no larger than the area (nor smaller than `minimum`, where
// the area allows), and moved the least distance that brings it wholly inside. An empty area changes
// nothing.
QRect FitOnScreen(const QRect& stored, const QRect& available, const QSize& minimum = QSize());

// --- on real windows ----------------------------------------------------------------------------------
// The screen that holds the rectangle's centre, else the primary screen.
QScreen* ScreenFor(const QRect& rect);
// The window's placement as it would be stored now; `placedNormal` is its normal rectangle for a window
// that has been maximised since it was placed (and so never had another).
CPlacement Current(const QWidget* window, const QRect& placedNormal);
// Places a window that is not shown yet: the stored placement fitted onto its screen, or the first
// start's rectangle when nothing (usable) is stored. Returns the normal rectangle it was given.
QRect Restore(QWidget* window, const std::optional<CPlacement>& stored);
// Moves (and if need be shrinks) a shown top-level window that is not wholly on a screen onto the
// screen nearest to it; true when it was moved.
bool KeepOnScreen(QWidget* window);

}  // namespace WindowPlacement
