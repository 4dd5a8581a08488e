// Smaller pieces: the double-buffered context, blinking, the Enter key, and the message service
// before a main window exists.
#include "controls/CBlackButton.h"
#include "controls/CBlackDlg.h"
#include "controls/CMemDC2.h"
#include "controls/ControlIds.h"
#include "controls/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ControlsMemDC2, CopiesTheBufferOnlyWhenItGoes)
{
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        {
            CMemDC2 dc(p, QRect(10, 5, 20, 10));
            EXPECT_TRUE(dc.isBuffered());
            dc.painter().fillRect(QRect(10, 5, 20, 10), Qt::red);
            EXPECT_EQ(target.pixel(15, 8), qRgb(255, 255, 255));  // nothing on the target yet
        }
        // Scaled copy: the 10 x 10 rectangle at (5, 5) lands stretched at (10, 10) 20 x 20.
        {
            CMemDC2 dc(p, QRect(5, 5, 10, 10), 2.0);
            dc.painter().fillRect(QRect(5, 5, 10, 10), Qt::blue);
        }
    }
    EXPECT_EQ(target.pixel(15, 8), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(9, 8), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(25, 25), qRgb(0, 0, 255));
}

TEST(ControlsBlackButton, BlinkTogglesEmphasisEveryHalfSecond)
{
    CBlackButton b(CBlackButton::Kind::Push, QStringLiteral("Blink"));
    b.resize(80, 25);
    b.SetColourVariant(1, false, true);
    EXPECT_TRUE(b.isBlinking());
    EXPECT_FALSE(b.emphasis());
    const QImage before = b.grab().toImage();
    QTest::qWait(650);
    EXPECT_TRUE(b.emphasis());
    EXPECT_NE(b.grab().toImage(), before);
    b.SetColourVariant(1, true, false);
    EXPECT_FALSE(b.isBlinking());
    EXPECT_TRUE(b.emphasis());
}

TEST(ControlsBlackDlg, EnterClicksTheDefaultButton)
{
    CBlackDlg dlg(0);
    dlg.setFixedSize(300, 200);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setDefault(true);
    ok->setGeometry(200, 160, 75, 23);
    ControlIds::Set(ok, 1);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(ControlsMessageService, UsesTheStandardBoxBeforeTheMainWindow)
{
    MessageService::SetMainWindow(nullptr);
    QString shownText;
    QTimer::singleShot(0, [&shownText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageService::Show(QStringLiteral("Quit?\nA run is active."), 4), 7);
    EXPECT_EQ(shownText, QStringLiteral("Quit?\nA run is active."));
}
