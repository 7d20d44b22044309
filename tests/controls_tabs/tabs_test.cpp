/*
 * Exercises a tab control through simulated mouse and keyboard input and checks its selection, its
 * visible page, its signals and its painted colours. The fixture builds four tabs with one page
 * each and gives selection, hover and images colours of their own, so that counting exact pixels
 * inside a tab's rectangle tells which state it was painted in. Painting is judged from a fresh
 * grab after each change. The hover timer is slowed down so far that it does not fire during a
 * test, and its handler is called directly instead.
 */
#include "controls/XTabCtrl.h"

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// These values are compared with whole pixels, alpha included; qRgb sets alpha to 255, which
// matches the RGB32 images the tests convert to.
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kImage = qRgb(255, 0, 255);

// A page that keeps its own mouse moves, as the calendar page does.
class TrackingPage : public QWidget {
public:
    // Tracking makes moves arrive with no button held. Accepting them in the handler stops Qt from
    // passing them on to the parent, the tab control.
    explicit TrackingPage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
};

// Both edges of the rectangle are included, as QRect's right() and bottom() name the last pixel
// inside. The rectangle must lie within the image.
int countIn(const QImage& image, const QRect& rect, QRgb colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Grows the result by one pixel square per match. Uniting with a null rectangle yields the other
// one, so the first match sets the bounds, and no match leaves them empty.
QRect boundsIn(const QImage& image, const QRect& rect, QRgb colour)
{
    QRect bounds;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Four tabs as the main window has them, the first three with an image, the
// last with none; blue selected, red hover. Captions are drawn without
// smoothing so that their pixels carry exactly the text colour.
class TabControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont font = tabs.font();
        font.setStyleStrategy(QFont::NoAntialias);
        tabs.setFont(font);
        tabs.resize(420, 160);
        QPixmap image(17, 16);
        image.fill(QColor(kImage));
        tabs.SetImageList({image, image, image});
        // The pages are children of the tab control, which deletes them. An image index of -1
        // gives the last tab no image.
        for (int i = 0; i < 4; ++i) {
            pages[i] = new TrackingPage(&tabs);
            pages[i]->resize(300, 100);
            tabs.AppendPage(pages[i], QStringLiteral("Rule %1").arg(i), i < 3 ? i : -1);
        }
        tabs.SetSelectedTextColour(QColor(kBlue));
        // Setting this colour is what distinguishes the fixture from the hover-less control in the
        // last test, where moves start no timer.
        tabs.SetHoverTextColour(QColor(kRed));
        // The tests run the hover timer's handler themselves.
        tabs.HoverTimer().setInterval(24 * 3600 * 1000);
        // Keep the pointer a previous test left behind off the tabs.
        QCursor::setPos(QPoint(799, 599));
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    // RGB32 has an alpha of 255 in each pixel, so pixels can be compared directly with the qRgb
    // constants.
    QImage paint() { return tabs.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint centreOf(int index) const { return tabs.tabRect(index).center(); }
    QRgb normal() const { return tabs.palette().color(QPalette::Active, QPalette::ButtonText).rgb(); }
    QRgb grey() const { return tabs.palette().color(QPalette::Disabled, QPalette::ButtonText).rgb(); }
    // Gives the index of the one visible page, -1 for none and -2 for more than one. Once -2 is
    // reached, further visible pages keep it there, because only -1 can be replaced by an index.
    int visiblePage() const
    {
        int shown = -1;
        for (int i = 0; i < 4; ++i)
            if (pages[i]->isVisible())
                shown = shown == -1 ? i : -2;
        return shown;
    }

    CXTabCtrl tabs;
    QWidget* pages[4] = {};
};

TEST_F(TabControl, PagesSitBelowTheTabsAndOnlyTheFirstIsShown)
{
    for (QWidget* page : pages)
        EXPECT_EQ(page->pos(), QPoint(4, 28));
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(visiblePage(), 0);
    const QImage image = paint();
    EXPECT_GT(countIn(image, tabs.tabRect(0), kBlue), 0);
    EXPECT_EQ(countIn(image, tabs.tabRect(1), kBlue), 0);
    EXPECT_GT(countIn(image, tabs.tabRect(1), normal()), 0);
    // The selected tab stops at the frame: below it the page area looks as
    // it does below no tab at all.
    const int y = tabs.tabRect(0).bottom() + 8;
    EXPECT_EQ(image.pixel(2, y), image.pixel(tabs.width() - 3, y));
}

TEST_F(TabControl, ClickingATabShowsItsPageAndReportsTheClick)
{
    // The spies have to exist before the click, since they record only what is emitted after their
    // construction.
    QSignalSpy clicked(&tabs, &CXTabCtrl::tabClicked);
    QSignalSpy changed(&tabs, &CXTabCtrl::selectionChanged);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, centreOf(2));

    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(visiblePage(), 2);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    const QImage image = paint();
    EXPECT_GT(countIn(image, tabs.tabRect(2), kBlue), 0);
    EXPECT_EQ(countIn(image, tabs.tabRect(0), kBlue), 0);
}

TEST_F(TabControl, ADisabledTabIsGreyAndAClickLeavesThePreviousTabSelected)
{
    // Starting from tab 1 instead of the initial 0 shows that the click falls back to the previous
    // tab and not merely to the first.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, centreOf(1));
    tabs.SetTabEnabled(3, false);
    EXPECT_FALSE(tabs.TabEnabled(3));
    QSignalSpy clicked(&tabs, &CXTabCtrl::tabClicked);
    QSignalSpy changed(&tabs, &CXTabCtrl::selectionChanged);

    QTest::mouseClick(&tabs, Qt::LeftButton, {}, centreOf(3));

    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(visiblePage(), 1);
    EXPECT_EQ(changed.count(), 0);
    // The owner stores what the click left selected.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);

    // If the palette gave both states the same colour, the pixel counts below would prove nothing.
    ASSERT_NE(grey(), normal());
    const QImage image = paint();
    EXPECT_GT(countIn(image, tabs.tabRect(3), grey()), 0);
    EXPECT_EQ(countIn(image, tabs.tabRect(3), normal()), 0);
    EXPECT_EQ(countIn(image, tabs.tabRect(3), kRed), 0);
    EXPECT_GT(countIn(image, tabs.tabRect(1), kBlue), 0);

    // Nor can it be selected from code.
    tabs.SetCurSel(3);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // With four tabs the last index is 3, so 7 is out of range and has to leave the selection as
    // it was.
    tabs.SetCurSel(7);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(visiblePage(), 1);
}

TEST_F(TabControl, TheSelectedTabWhenDisabledIsGreyNotBlue)
{
    // Disabling the selected tab changes only its colour: with no enabled tab left, the selection
    // and its page still stay at 0.
    for (int i = 0; i < 4; ++i)
        tabs.SetTabEnabled(i, false);
    const QImage image = paint();
    EXPECT_EQ(countIn(image, tabs.rect(), kBlue), 0);
    EXPECT_GT(countIn(image, tabs.tabRect(0), grey()), 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(visiblePage(), 0);

    tabs.SetTabEnabled(0, true);
    EXPECT_GT(countIn(paint(), tabs.tabRect(0), kBlue), 0);
}

TEST_F(TabControl, TheKeyboardChangesTheSelectionWithoutAClick)
{
    QSignalSpy clicked(&tabs, &CXTabCtrl::tabClicked);
    QSignalSpy changed(&tabs, &CXTabCtrl::selectionChanged);
    tabs.setFocus();
    tabs.SetTabEnabled(2, false);

    QTest::keyClick(&tabs, Qt::Key_Right);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(visiblePage(), 1);
    // On to the disabled tab and straight back.
    QTest::keyClick(&tabs, Qt::Key_Right);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    EXPECT_EQ(visiblePage(), 1);

    // Two key presses give one change: the move from 0 to 1 counts, while the bounce off disabled
    // tab 2 reports nothing.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(TabControl, InputMeantForAPageDoesNotReachTheTabs)
{
    QSignalSpy clicked(&tabs, &CXTabCtrl::tabClicked);
    // TrackingPage handles only moves, so by Qt's default the press, the key and the wheel turn it
    // ignores travel on to the parent. The tab control has to recognise them as not its own.
    QTest::mouseClick(pages[0], Qt::LeftButton, {}, QPoint(20, 20));
    pages[0]->setFocusPolicy(Qt::StrongFocus);
    pages[0]->setFocus();
    QTest::keyClick(pages[0], Qt::Key_Right);
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(QPointF(20, 20), pages[0]->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages[0], &wheel);

    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(visiblePage(), 0);
}

TEST_F(TabControl, TheTabUnderThePointerTurnsRedAndBackToNormal)
{
    QTest::mouseMove(&tabs, centreOf(1));
    QImage image = paint();
    EXPECT_GT(countIn(image, tabs.tabRect(1), kRed), 0);
    // The timer has to run while a tab is lit, because it is the only way to notice a pointer that
    // leaves without a further move event.
    EXPECT_TRUE(tabs.HoverTimer().isActive());

    QTest::mouseMove(&tabs, centreOf(2));
    image = paint();
    EXPECT_EQ(countIn(image, tabs.tabRect(1), kRed), 0);
    EXPECT_GT(countIn(image, tabs.tabRect(1), normal()), 0);
    EXPECT_GT(countIn(image, tabs.tabRect(2), kRed), 0);

    // The selected tab keeps its own colour under the pointer.
    QTest::mouseMove(&tabs, centreOf(0));
    EXPECT_EQ(countIn(paint(), tabs.rect(), kRed), 0);
}

TEST_F(TabControl, TheHoverTimerPutsOutATabThePointerLeftUnseen)
{
    QTest::mouseMove(&tabs, centreOf(2));
    ASSERT_GT(countIn(paint(), tabs.tabRect(2), kRed), 0);

    // The page keeps the moves to itself: nothing tells the tabs the
    // pointer went.
    QTest::mouseMove(pages[0], QPoint(50, 50));
    EXPECT_GT(countIn(paint(), tabs.tabRect(2), kRed), 0);

    // The handler has to find out for itself that the pointer has gone, then repaint the tab and
    // stop the timer, as nothing is lit any more.
    tabs.OnHoverTimer();
    EXPECT_EQ(countIn(paint(), tabs.rect(), kRed), 0);
    EXPECT_FALSE(tabs.HoverTimer().isActive());
}

TEST_F(TabControl, AStillHoveredTabStaysRedThroughTheTimer)
{
    // The opposite case to a pointer that has left: the handler must keep both the colour and the
    // timer, or a later departure would go unnoticed.
    QTest::mouseMove(&tabs, centreOf(3));
    paint();
    tabs.OnHoverTimer();
    EXPECT_GT(countIn(paint(), tabs.tabRect(3), kRed), 0);
    EXPECT_TRUE(tabs.HoverTimer().isActive());
}

TEST_F(TabControl, ADisabledTabNeverTurnsRed)
{
    tabs.SetTabEnabled(1, false);
    QTest::mouseMove(&tabs, centreOf(1));
    const QImage image = paint();
    EXPECT_EQ(countIn(image, tabs.tabRect(1), kRed), 0);
    // Finding grey as well shows that the caption was painted, so the missing red is not just a
    // missing caption.
    EXPECT_GT(countIn(image, tabs.tabRect(1), grey()), 0);
}

TEST_F(TabControl, ImagesStandBeforeTheCaptionAndATabWithoutOneCentresItsCaption)
{
    const QImage image = paint();
    const QRect withImage = tabs.tabRect(1);
    // Bounds of exactly 17 by 16 show that the image is drawn whole and unscaled, not cut off by
    // the tab's edge.
    const QRect drawn = boundsIn(image, withImage, kImage);
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_EQ(drawn.size(), QSize(17, 16));
    const QRect caption = boundsIn(image, withImage, normal());
    EXPECT_LT(drawn.right(), caption.left());

    const QRect plain = tabs.tabRect(3);
    EXPECT_EQ(countIn(image, plain, kImage), 0);
    // The rectangle is trimmed by 3 pixels on the left, top and right and by 1 at the bottom, so
    // that edge pixels that happen to have the text colour do not widen the caption's bounds.
    const QRect plainCaption = boundsIn(image, plain.adjusted(3, 3, -3, -1), normal());
    ASSERT_FALSE(plainCaption.isEmpty());
    EXPECT_LE(std::abs(plainCaption.center().x() - plain.center().x()), 2);
}

TEST(TabControlWithoutHover, MovesStartNoTimerAndLightNoTab)
{
    // Built without the fixture, because its SetUp sets a hover colour and this test needs a
    // control that never had one.
    CXTabCtrl tabs;
    tabs.resize(300, 100);
    tabs.SetSelectedTextColour(Qt::blue);
    for (int i = 0; i < 2; ++i)
        tabs.AppendPage(new QWidget(&tabs), QStringLiteral("Rule %1").arg(i), -1);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));

    QTest::mouseMove(&tabs, tabs.tabRect(1).center());
    EXPECT_FALSE(tabs.HoverTimer().isActive());
    const QImage image = tabs.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(countIn(image, tabs.rect(), kRed), 0);
}

}  // namespace
