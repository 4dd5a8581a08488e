#pragma once
// The thumbnail grid of the image browser: one folder as cells (subfolders first, then pictures), a
// thumbnail for every visible picture from the loader thread's 200-slot ring, smooth scrolling with
// overshoot and spring-back, type-to-filter search, and on top the favourite tabs, the collection and
// the preview overlay. Painting never waits for a file: cells without a thumbnail show a placeholder.
#include "browser/grid/GridGeometry.h"
#include "browser/listing/FolderListing.h"
#include "browser/loader/ThumbnailRing.h"
#include "controls/paint/ScrollMaths.h"

#include <QBasicTimer>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CThumbnailLoader;
class CMultipleSelBrowserPath;

class CMultipleSelectorBrowser : public QWidget {
    Q_OBJECT
public:
    enum : int { kNotifyOpen = 8 };

    // `listFolder`: where the favourites and collection files live (the per-user data folder when empty).
    explicit CMultipleSelectorBrowser(QWidget* parent = nullptr, const QString& listFolder = {});
    ~CMultipleSelectorBrowser() override;

    // ---- listing ------------------------------------------------------------------------------------
    void BrowseTo(const QString& path, bool syncTree);
    void Refresh();
    QString ItemPath(int index) const;
    int PressedItem() const { return m_pressed; }
    int ItemCount() const { return int(m_items.size()); }
    const std::vector<BrowserItem>& Items() const { return m_items; }
    QString CurrentFolder() const { return m_folder; }
    QString SearchText() const { return m_search; }
    void SetTree(CMultipleSelBrowserPath* tree) { m_tree = tree; }
    // The places of the root view (the system's by default; tests give their own).
    void SetRootPlaces(std::function<std::vector<FolderListing::RootPlace>()> places);

    // ---- layout and scrolling -----------------------------------------------------------------------
    void UpdateLayout();
    const GridGeometry::Cells& Cells() const { return m_cells; }
    int Offset() const { return m_offset; }
    // Where the cells start: the offset, below the search strip while a search text shows.
    int CellOffset() const { return m_offset + SearchStripHeight(); }
    int SearchStripHeight() const { return m_search.isEmpty() ? 0 : kSearchStrip; }
    static constexpr int kSearchStrip = 20;
    // The item under a point of the client, or -1 (the search strip, the scroll strip, past the items).
    int ItemUnder(const QPoint& p) const;
    void SetOffset(int offset);
    int MinimumOffset() const;
    void ScrollWheel(int delta);
    void PageUp();
    void PageDown();
    void GoEnd();
    void GoHome();
    int HotItem() const { return m_hot; }

    // ---- icons and loader ---------------------------------------------------------------------------
    // Loads the icons and scales the folder icons to the thumbnail box; starts the loader the first time.
    void LoadIcons();
    void StartLoader();
    void StopLoader();
    bool LoaderRunning() const;
    CThumbnailRing& Ring() { return m_ring; }

    // ---- favourites, collection, preview ------------------------------------------------------------
    void AddFavourite(const QString& path, const QPoint& globalPoint);
    bool IsFavourite(const QString& path) const;
    const QStringList& Favourites() const { return m_favourites; }
    const QStringList& Collection() const { return m_collection; }
    void ShowCollection();
    bool CollectionMode() const { return m_collectionMode; }
    // Opens the overlay for item `index`, or closes an open one.
    void TogglePreview(int index);
    bool PreviewOpen() const { return m_previewOpen; }
    QString PreviewCaption() const { return m_previewCaption; }
    QRect PreviewButtonRect() const { return m_previewButton; }
    bool TabBarShown() const;
    int TabCount() const;
    // Runs one tick of the animation timer (spring-back and tab animations).
    void AnimationTick();
    bool AnimationTimerActive() const { return m_timer.isActive(); }

    // Whether the last notification came from a double-click.
    bool NotifiedByDoubleClick() const { return m_fromDoubleClick; }

signals:
    // The grid's notification to the panel: code 8 with the item index asks to open the picture.
    void notify(int code, int index);
    // The grid moved to another folder (the tree follows with the sync flag).
    void folderChanged(const QString& folder);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void timerEvent(QTimerEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListCurrent();
    void ClearForListing();
    void RestartTimer(int ms);
    void ArmTimerAfterPaint();
    bool HandleSearchKey(int key);
    int VisibleHeight() const;
    QRect StripRect() const;
    bool OnStrip(const QPoint& p) const;

    // painting (BrowserGridPaint.cpp)
    void PaintItem(QPainter& p, int index, const QRect& cell, bool hot);
    void PaintStrip(QPainter& p);
    void PaintSearchBar(QPainter& p);
    void PaintTabs(QPainter& p);
    void PaintPreview(QPainter& p);
    void DrawBadge(QPainter& p, const QImage& thumb, const QRect& target);

    // favourites, collection, overlay (BrowserTabs.cpp)
    void LoadLists();
    void SaveFavourites();
    void SaveCollection();
    void ClickTab(int tab, bool right, bool onClose);
    void RemoveTab(int tab);
    bool ClickPreview(const QPoint& p);
    QRect PreviewArea() const;

    std::vector<BrowserItem> m_items;
    QString m_folder;
    QString m_search;
    bool m_searchRestart = true;
    GridGeometry::Cells m_cells;
    int m_offset = 0;
    ScrollMaths::WheelAccumulator m_wheel; // small wheel steps add up
    int m_hot = -1;
    int m_pressed = -1;
    bool m_pointerInside = false;
    bool m_fromDoubleClick = false;
    CMultipleSelBrowserPath* m_tree = nullptr;
    std::function<std::vector<FolderListing::RootPlace>()> m_rootPlaces;

    // drag state
    QPoint m_pressPos;
    int m_pressOffset = 0;
    bool m_contentDrag = false;
    bool m_stripDrag = false;
    int m_stripGrab = 0;
    bool m_stripHover = false;
    bool m_buttonDown = false;

    // thumbnails
    CThumbnailRing m_ring;
    std::unique_ptr<CThumbnailLoader> m_loader;
    bool m_iconsLoaded = false;
    QImage m_folderIcon, m_parentIcon, m_folderIconScaled, m_parentIconScaled;
    QImage m_placeholder, m_badge, m_star, m_starHot;
    QRect m_badgeRect;

    // favourites, collection, overlay
    QString m_listFolder;
    QStringList m_favourites;
    QStringList m_collection;
    bool m_collectionMode = false;
    int m_savedOffset = 0;
    bool m_previewOpen = false;
    QImage m_preview;
    QString m_previewPath;
    QString m_previewCaption;
    bool m_previewInCollection = false;
    QRect m_previewButton;
    int m_flyIn = 0;
    QPoint m_flyStart;
    static constexpr int kFlyCollection = -2;
    int m_flyTab = -1; // favourite tab flying in, or kFlyCollection
    int m_removal = 0;
    int m_removalIndex = -1;
    int m_blink = 0;
    int m_blinkIndex = -1;
    int m_hoveredTab = -1;
    bool m_hoverStar = false;

    QBasicTimer m_timer;
    int m_timerInterval = 0;
};
