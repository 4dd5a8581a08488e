#include "app/desktop/MinimumSizes.h"

#include "app/view/ViewLayout.h"
#include "engine/catalogue/Catalogue.h"

#include <QFontMetrics>
#include <algorithm>

namespace MinimumSizes {
namespace {
// The widest zoom label a preview shows ("%.1f x" of a display factor up to 16).
const QString kWidestZoomLabel = QStringLiteral("16.0 x");
// The processing screen: the bar starts at x 185 and ends 74 before the right edge (abort box beyond).
constexpr int kProcessingLeft = 185;
constexpr int kProcessingRight = 74;
constexpr int kShortestBar = 120;
// The picture screen: the upper area starts 80 below the top and ends 1.5 L above the middle.
constexpr int kUpperTop = 80;
constexpr int kShortestUpperArea = 60;
}  // namespace

QSize View(const QFontMetrics& large, int L)
{
    int widest = 0;
    for (const CCatalogueEntry& entry : Catalogue::Entries()) {
        widest = std::max(widest, large.horizontalAdvance(ViewLayout::BeforeCaption(entry.code)));
        widest = std::max(widest, large.horizontalAdvance(ViewLayout::ResultCaption(entry.code, kWidestZoomLabel)));
    }
    // Each caption is centred in half the view, with L to spare on both sides.
    const int forCaptions = 2 * (widest + 2 * L);
    const int forBar = kProcessingLeft + kShortestBar + kProcessingRight;
    const int width = std::max(forCaptions, forBar);
    // The middle lies at least the upper area (plus its 1.5 L margin) below the top; the lower half matches.
    const int height = 2 * (kUpperTop + kShortestUpperArea + (3 * L + 1) / 2);
    return QSize(width, height);
}

CPaneWidths PaneWidths(int room, int leftWanted, int rightWanted, int leftMinimum, int rightMinimum)
{
    const int right = std::max(std::min(rightWanted, room - leftMinimum), rightMinimum);
    const int left = std::max(std::min(leftWanted, room - right), leftMinimum);
    return {left, right};
}

}  // namespace MinimumSizes
