#pragma once
// The Content Reframe tool window: covers the main view while the "CFM" process is chosen and shows the
// picture in a frame the user drags to a new width or height, with two vertical and two horizontal
// subject lines (dotted, with markers outside the frame), the subject box between them and the
// side-factor knob on a bar right of the frame. While dragging, the picture is redrawn with the fast
// nearest warp; on release with the smooth one. Apply reframes the document picture itself.
#include "engine/reframe/ReframeModel.h"
#include "imaging/CISImageEx.h"

#include <QImage>
#include <QWidget>

class CAmpliorDoc;
class CEngineHost;
struct CJobState;

class CNResizeWnd : public QWidget {
    Q_OBJECT
public:
    // A child covering the whole of `view`.
    explicit CNResizeWnd(QWidget* view);

    // Takes the document picture: fitted into half the window's width and height, framed at that size,
    // centred, parameters at their initial values. False when the picture is empty or cannot be fitted.
    bool Open(const CISImageEx& picture);

    const CReframeModel& Model() const { return m_model; }
    const CISImageEx& Source() const { return m_source; }
    const CISImageEx& Display() const { return m_display; }
    // The horizontal dots per inch the handle sizes follow.
    int Dpi() const;

    // Apply: the document picture reframed at the display's aspect (the container's result code). The
    // window itself is left as it is; see ApplyReframeTool for the whole command.
    unsigned ApplyTo(CISImageEx& picture) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void Render(CWarpMode mode);

    CReframeModel m_model;
    CISImageEx m_source;
    CISImageEx m_display;
    QImage m_image; // m_display as the painter takes it
};

// The Process command while the tool is open ("Apply"): reframes the document picture, closes the tool
// through the host, rebuilds the document's thumbnails, hands the new picture to the panels and sets the
// last neural process again, which previews the reframed picture. Returns the container's result code;
// on failure the document and the tool stay as they were.
unsigned ApplyReframeTool(const CNResizeWnd& tool, CAmpliorDoc& doc, CJobState& state, CEngineHost& host);
