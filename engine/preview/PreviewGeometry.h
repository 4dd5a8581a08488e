#pragma once
// The arithmetic of the preview: the pre-scale factor of the preview source, the region of the picture
// that is previewed and its zoom label, the estimated size of a full-run result and the boxes of the
// source/output comparison pictures. Pure functions over sizes; sizes are integers and every division
// truncates toward zero.
#include "engine/settings/RunSettings.h"

#include <QRect>
#include <QSize>
#include <QString>

// The factor s by which the region is reduced before the run: 1 by default; the painting reduction for
// "BRU1"/"BRU2", the simplify limit for "BRU4", one half for "NR1".
double PreviewPreScale(const QString& code, int width, int height, const CRunSettings& limits);

// The size a full run saves for a picture of width × height (SizeRules::RunSizes; empty for an empty
// picture).
QSize EstimateOutputSize(const QString& code, int width, int height, const CRunSettings& limits);

// "%.1f x" with the display factor.
QString ZoomLabel(double displayFactor);

struct CPreviewRegion {
    int regionWidth = 0;  // in picture pixels; the crop holds one pixel more each way
    int regionHeight = 0;
    double displayFactor = 1.0;
    QString zoomLabel;
    int offsetX = 0;      // the centre's offset from the picture's centre, clamped
    int offsetY = 0;
    // Corners inclusive, as Crop takes them: left, top, right = left + regionWidth, bottom = ...
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The region for a view client area of clientWidth × clientHeight (the preview fills the lower half,
// each of its two halves half the client width wide), a picture of width × height, the pre-scale s and
// the requested centre offset.
CPreviewRegion ComputePreviewRegion(const QString& code, int clientWidth, int clientHeight, int width, int height,
                                    double s, int offsetX, int offsetY);

// The two boxes of the comparison pictures in a client area, and the fitted sizes of the source and
// output pictures in them; `valid` false when the band is 50 pixels high or less or a size is 0.
struct CComparisonLayout {
    bool valid = false;
    QRect sourceBox, outputBox;
    QSize sourceFit, outputFit;
};
CComparisonLayout ComparisonLayout(int clientWidth, int clientHeight, int textHeight, QSize sourceSize,
                                   QSize outputSize);
