// The thumbnail grid as a real widget: thumbnails appear, scrolling clamps and springs back, hovering
// lights a cell, typing filters, favourites and the collection are kept, the preview overlay opens.
#include "browser/CMultipleSelectorBrowser.h"
#include "browser/lists/ListFile.h"
#include "support/BrowserFixtures.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace browser_test;

namespace {

class BrowserGrid : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pics.isValid() && m_lists.isValid());
        QDir(m_pics.path()).mkdir("sub");
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(MakePicture(m_pics.filePath(QStringLiteral("pic%1.png").arg(i, 2, 10, QLatin1Char('0'))), 40, 30,
                                    uint8_t(8 * i), 100, 200));
        ASSERT_TRUE(WriteBytes(m_pics.filePath("zz_broken.jpg"), "broken"));
        m_grid = std::make_unique<CMultipleSelectorBrowser>(nullptr, m_lists.path());
        m_grid->SetRootPlaces([this] {
            return std::vector<FolderListing::RootPlace>{{m_pics.path() + "/", {}, FolderListing::RootPlace::Home}};
        });
        m_grid->resize(470, 300); // 3 columns of 153 px, rows of 114
        m_grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->BrowseTo(m_pics.path(), false);
    }
    void TearDown() override { m_grid.reset(); }

    QPoint CellCentre(int index) const
    {
        return GridGeometry::CellRect(index, m_grid->Cells(), m_grid->Offset()).center();
    }
    bool WaitLoaded(const QString& path, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_grid->repaint();
            const int slot = m_grid->Ring().Find(path);
            if (slot >= 0 && m_grid->Ring().IsLoaded(slot))
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    QTemporaryDir m_pics, m_lists;
    std::unique_ptr<CMultipleSelectorBrowser> m_grid;
};

}  // namespace

TEST_F(BrowserGrid, VisibleThumbnailsLoadAndABrokenFileGetsTheCard)
{
    // parent, sub, 30 pictures, broken file: 33 items, 11 rows.
    ASSERT_EQ(m_grid->ItemCount(), 33);
    EXPECT_EQ(m_grid->Cells().columns, 3);
    EXPECT_TRUE(m_grid->LoaderRunning());
    ASSERT_TRUE(WaitLoaded(m_pics.filePath("pic00.png")));
    const int slot = m_grid->Ring().Find(m_pics.filePath("pic00.png"));
    EXPECT_EQ(m_grid->Ring().Thumbnail(slot).size(), QSize(40, 30));
    // Far-away cells are not assigned until they are painted.
    EXPECT_EQ(m_grid->Ring().Find(m_pics.filePath("pic29.png")), -1);
    m_grid->GoEnd();
    ASSERT_TRUE(WaitLoaded(m_pics.filePath("zz_broken.jpg")));
    const QImage card = m_grid->Ring().Thumbnail(m_grid->Ring().Find(m_pics.filePath("zz_broken.jpg")));
    EXPECT_EQ(card.size(), m_grid->Cells().thumbBox);
    EXPECT_EQ(card.pixelColor(card.width() - 4, card.height() / 2), QColor(128, 128, 128));
}

TEST_F(BrowserGrid, WheelClampsAtOnceAndEndOvershootsThenSpringsBack)
{
    const int minimum = m_grid->MinimumOffset();
    ASSERT_LT(minimum, 0);
    QWheelEvent down(QPointF(50, 50), m_grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120 * 50),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_grid.get(), &down);
    EXPECT_EQ(m_grid->Offset(), minimum);
    QWheelEvent up(QPointF(50, 50), m_grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_grid.get(), &up);
    EXPECT_EQ(m_grid->Offset(), minimum + 40);

    m_grid->GoEnd();
    const int row = GridGeometry::PageRow(m_grid->width(), m_grid->Cells().columns);
    EXPECT_EQ(m_grid->Offset(), minimum - row);
    m_grid->repaint(); // painting arms the spring-back timer
    EXPECT_TRUE(m_grid->AnimationTimerActive());
    m_grid->AnimationTick();
    EXPECT_EQ(m_grid->Offset(), minimum - row + int(row * 0.2)); // 20 % of the distance
    for (int i = 0; i < 60 && m_grid->Offset() != minimum; ++i)
        m_grid->AnimationTick();
    EXPECT_EQ(m_grid->Offset(), minimum);
    m_grid->GoHome();
    for (int i = 0; i < 60 && m_grid->Offset() != 0; ++i)
        m_grid->AnimationTick();
    EXPECT_EQ(m_grid->Offset(), 0);
}

TEST_F(BrowserGrid, DraggingTheContentScrollsAndSelectsNothing)
{
    const QPoint from = CellCentre(4);
    QTest::mousePress(m_grid.get(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m_grid.get(), from - QPoint(0, 3));
    EXPECT_EQ(m_grid->Offset(), 0); // under 5 pixels: still a click
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(0, 60)), m_grid->mapToGlobal(QPointF(from - QPoint(0, 60))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_grid.get(), &move);
    EXPECT_EQ(m_grid->Offset(), -60);
    EXPECT_EQ(m_grid->PressedItem(), -1);
    QTest::mouseRelease(m_grid.get(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 60));
}

TEST_F(BrowserGrid, HoverLightsTheCellUnderThePointerAndTheStripClearsIt)
{
    QTest::mouseMove(m_grid.get(), CellCentre(5));
    EXPECT_EQ(m_grid->HotItem(), 5);
    m_grid->repaint();
    const QImage shot = m_grid->grab().toImage();
    const QRect cell = GridGeometry::CellRect(5, m_grid->Cells(), 0);
    // A picture cell under the pointer gets the blue gradient; its neighbour keeps the grey band.
    EXPECT_GT(shot.pixelColor(cell.left() + 2, cell.top() + 2).blue(), 200);
    EXPECT_LT(shot.pixelColor(cell.left() - 150 + 2, cell.top() + 2).blue(), 200);
    QTest::mouseMove(m_grid.get(), QPoint(m_grid->width() - 4, 50));
    EXPECT_EQ(m_grid->HotItem(), -1);
}

TEST_F(BrowserGrid, TypingFiltersTheListingAndEscapeBringsItBack)
{
    QTest::mouseMove(m_grid.get(), CellCentre(2)); // the pointer is over the grid
    QTest::keyClicks(m_grid.get(), "c1");
    EXPECT_EQ(m_grid->SearchText(), "c1");
    // pic10..pic19: ten pictures, no parent entries.
    EXPECT_EQ(m_grid->ItemCount(), 10);
    EXPECT_EQ(m_grid->ItemPath(0), m_pics.filePath("pic10.png"));
    QTest::keyClick(m_grid.get(), Qt::Key_Backspace);
    EXPECT_EQ(m_grid->SearchText(), "c");
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    EXPECT_EQ(m_grid->SearchText(), "");
    EXPECT_EQ(m_grid->ItemCount(), 33);
    // Twelve letters leave eleven.
    QTest::keyClicks(m_grid.get(), "abcdefghijkl");
    EXPECT_EQ(m_grid->SearchText(), "abcdefghijk");
    EXPECT_EQ(m_grid->ItemCount(), 0);
    // A click makes the next letter start a new search.
    QTest::mouseClick(m_grid.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 200));
    QTest::keyClicks(m_grid.get(), "sub");
    EXPECT_EQ(m_grid->SearchText(), "sub");
    ASSERT_EQ(m_grid->ItemCount(), 1);
    EXPECT_EQ(m_grid->ItemPath(0), m_pics.filePath("sub"));
    // With Ctrl held, letters are not taken.
    QTest::keyClick(m_grid.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_grid->SearchText(), "sub");
    // With the pointer outside, letters are not taken either.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_grid.get(), &leave);
    QTest::keyClick(m_grid.get(), Qt::Key_X);
    EXPECT_EQ(m_grid->SearchText(), "sub");
}

TEST_F(BrowserGrid, TheSearchStripPushesTheCellsDownInsteadOfCoveringTheFirstRow)
{
    QTest::mouseMove(m_grid.get(), CellCentre(2)); // the pointer is over the grid
    QTest::keyClicks(m_grid.get(), "c1");
    ASSERT_EQ(m_grid->SearchText(), "c1");
    // The strip's band is not a cell: the pointer over it lights nothing.
    QTest::mouseMove(m_grid.get(), QPoint(50, 10));
    EXPECT_EQ(m_grid->HotItem(), -1);
    // The first row starts below the strip, whole.
    const QRect first = GridGeometry::CellRect(0, m_grid->Cells(), m_grid->CellOffset());
    EXPECT_GE(first.top(), CMultipleSelectorBrowser::kSearchStrip);
    QTest::mouseMove(m_grid.get(), QPoint(50, first.top() + 2));
    EXPECT_EQ(m_grid->HotItem(), 0);
    // Escape takes the strip away and the cells move back up.
    QTest::keyClick(m_grid.get(), Qt::Key_Escape);
    EXPECT_EQ(m_grid->CellOffset(), m_grid->Offset());
}

TEST_F(BrowserGrid, DoubleClickOnAFolderBrowsesIntoItOnAPictureNotifiesOpen)
{
    QList<int> opened;
    QObject::connect(m_grid.get(), &CMultipleSelectorBrowser::notify, [&](int code, int index) {
        EXPECT_TRUE(m_grid->NotifiedByDoubleClick());
        if (code == CMultipleSelectorBrowser::kNotifyOpen)
            opened.append(index);
    });
    QTest::mouseDClick(m_grid.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(4));
    EXPECT_EQ(opened, QList<int>{4});
    QTest::mouseDClick(m_grid.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(1)); // "sub"
    EXPECT_EQ(m_grid->CurrentFolder(), m_pics.filePath("sub") + "/");
    EXPECT_EQ(opened.size(), 1);
    QTest::mouseDClick(m_grid.get(), Qt::LeftButton, Qt::NoModifier, CellCentre(0)); // ".."
    EXPECT_EQ(m_grid->CurrentFolder(), m_pics.path() + "/");
    // The parent of a top-level folder is the root view.
    m_grid->BrowseTo("/tmp/..", false);
    EXPECT_EQ(m_grid->CurrentFolder(), "");
    EXPECT_EQ(m_grid->ItemCount(), 1);
}

TEST_F(BrowserGrid, FavouritesAndCollectionSurviveARestart)
{
    const QString favourite = m_pics.path() + "/sub/";
    m_grid->AddFavourite(m_pics.filePath("sub"), m_grid->mapToGlobal(QPoint(100, 100)));
    EXPECT_TRUE(m_grid->IsFavourite(favourite));
    EXPECT_TRUE(m_grid->TabBarShown());
    EXPECT_EQ(m_grid->TabCount(), 2);
    // Adding it again makes its tab blink instead of adding a second one.
    m_grid->AddFavourite(favourite, QPoint());
    EXPECT_EQ(m_grid->Favourites().size(), 1);
    EXPECT_TRUE(m_grid->AnimationTimerActive());

    // Preview overlay and collection membership.
    m_grid->TogglePreview(5);
    ASSERT_TRUE(m_grid->PreviewOpen());
    EXPECT_EQ(m_grid->PreviewCaption(), m_pics.filePath("pic03.png") + " (40x30)");
    m_grid->repaint();
    const QRect button = m_grid->PreviewButtonRect();
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(m_grid.get(), Qt::LeftButton, Qt::NoModifier, button.center());
    EXPECT_FALSE(m_grid->PreviewOpen());
    EXPECT_EQ(m_grid->Collection(), QStringList{m_pics.filePath("pic03.png")});
    m_grid->TogglePreview(int(m_grid->ItemCount()) - 1); // the broken file opens no overlay
    EXPECT_FALSE(m_grid->PreviewOpen());

    // A second grid (the next run) reads both lists back.
    CMultipleSelectorBrowser next(nullptr, m_lists.path());
    EXPECT_EQ(next.Favourites(), QStringList{favourite});
    EXPECT_EQ(next.Collection(), QStringList{m_pics.filePath("pic03.png")});
    EXPECT_EQ(BrowserLists::LoadList(m_lists.filePath(BrowserLists::kFavouritesFile)), QStringList{favourite});

    // The collection tab lists the collection; a deleted picture disappears from it.
    m_grid->ShowCollection();
    EXPECT_TRUE(m_grid->CollectionMode());
    ASSERT_EQ(m_grid->ItemCount(), 1);
    QFile::remove(m_pics.filePath("pic03.png"));
    m_grid->ShowCollection();
    EXPECT_EQ(m_grid->ItemCount(), 0);
    // Removing the favourite's tab: it slides out, then goes, and the bar hides with an empty collection.
    m_grid->TogglePreview(-1);
    m_grid->BrowseTo(m_pics.path(), false);
    const QRect tab = GridGeometry::TabRect(0, m_grid->height());
    QTest::mouseClick(m_grid.get(), Qt::RightButton, Qt::NoModifier, tab.center());
    for (int i = 0; i < 20; ++i)
        m_grid->AnimationTick();
    EXPECT_TRUE(m_grid->Favourites().isEmpty());
    EXPECT_TRUE(BrowserLists::LoadList(m_lists.filePath(BrowserLists::kFavouritesFile)).isEmpty());
}
