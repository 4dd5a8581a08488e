#pragma once
// The batch dialog's picture pane: shows the file selected in the list, fitted into the pane and centred
// on a near-black ground. JPEGs are decoded at a reduced size (the pane's size is their target), camera
// RAW files show their embedded preview, so choosing a large file stays quick.
#include "imaging/CISImageEx.h"

#include <QImage>
#include <QString>
#include <QWidget>

class CPreviewWnd24 : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewWnd24(QWidget* parent = nullptr);
    // Creates the pane over a placeholder (which is hidden) and takes its rectangle.
    static CPreviewWnd24* CreateOver(QWidget* placeholder, QWidget* parent);

    // Shows a file. An empty path changes nothing; a file that cannot be read leaves the pane as it was.
    // Returns whether the file is now shown.
    bool ShowFile(const QString& path);
    // Empties the pane (the selected file no longer exists).
    void Clear();

    // What the pane holds: the fitted picture (24-bit) and, for a JPEG, the fitted width over the JPEG's
    // stored width (1.0 otherwise and at start).
    const CISImageEx& Picture() const { return m_picture; }
    double ScaleFactor() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CISImageEx m_picture;
    QImage m_image; // m_picture as the painter takes it
    double m_scale = 1.0;
};
