#pragma once
// The Content Reframe tool without its window: frame size and position, the reframe parameters, the ten
// handles and what dragging each of them does. The tool window paints from this state, feeds it the mouse
// and re-renders the display picture when Move or Release ask for it.
#include "engine/reframe/ReframeWarp.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

class CReframeModel {
public:
    enum Handle {
        None = 0, LeftEdge = 1, RightEdge = 2, TopEdge = 3, BottomEdge = 4, LineX1 = 5, LineX2 = 6,
        LineY1 = 7, LineY2 = 8, SubjectBox = 9, SideKnob = 10,
    };
    // What the window must do after a mouse event.
    enum class Render { Nothing, Nearest, Smooth };

    static constexpr int kMinimumFrame = 50;

    // Starts with the frame at the source picture's size, centred in a client area, initial parameters.
    void Open(QSize sourceSize, QSize clientSize);

    QSize Frame() const { return m_frame; }
    QPoint Origin() const { return m_origin; }
    const CReframeParams& Params() const { return m_params; }
    QSize SourceSize() const { return m_source; }

    // Sizes of the drawn handles for a screen of `dpi` horizontal dots per inch: half-size 6, markers 10
    // by 20 at 96 dpi, smaller at higher resolutions.
    static int HandleHalfSize(int dpi);
    static QSize MarkerSize(int dpi);
    // The ten hit rectangles (index 0 is handle 1), as drawn.
    std::array<QRect, 10> HandleRects(int dpi) const;
    // The handle under a point, searched in handle order; None when there is none.
    Handle HitTest(QPoint mouse, int dpi) const;

    // Mouse events of the left button.
    void Press(QPoint mouse, int dpi);
    Render Move(QPoint mouse);
    Render Release();
    Handle Dragging() const { return m_drag; }

private:
    void Normalise();

    QSize m_source;
    QSize m_frame;
    QPoint m_origin;
    CReframeParams m_params;

    Handle m_drag = None;
    QPoint m_pressMouse;
    QPoint m_pressOrigin;
    QSize m_pressFrame;
    CReframeParams m_pressParams;
    bool m_smoothPending = false;
};
