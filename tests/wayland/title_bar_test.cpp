/*
 * Tests TitleBar on a small fixed-size dialog: where it sits, which buttons it offers, what clicks
 * do and how the caption is drawn. A test first makes a Window with the wanted button flags, then
 * puts a TitleBar on it, since the bar takes its buttons and its place from the window it is
 * given. Tests that click the buttons or look at the drawing also show the window and wait until
 * it is exposed. Drawing is judged by counting coloured pixels in a grabbed image.
 */
#include "app/TitleBar.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A fixed-size window as the main window is, counting the menus it is asked
// for.
class Window : public QDialog {
public:
    explicit Window(Qt::WindowFlags buttons)
    {
        content = new QLabel(QStringLiteral("content"), this);
        content->setGeometry(10, 5, 100, 20);
        setFixedSize(300, 200);
        setWindowTitle(QStringLiteral("Vesper"));
        // setWindowFlags replaces all flags the dialog had, so the title and menu hints are given
        // again and only the buttons differ between tests.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | buttons);
    }
    QLabel* content;
    int menus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

constexpr Qt::WindowFlags MinimiseAndClose = Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Pixels of the caption's colour in the middle of the bar, where the
// caption is centred.
int captionPixels(TitleBar& bar)
{
    // RGB32 pixels read back fully opaque, as QColor::rgb() does, so the two can be compared with
    // a plain ==.
    const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb text = bar.palette().color(QPalette::Active, QPalette::WindowText).rgb();
    int count = 0;
    // Only the middle third counts: in an image 300 wide, x runs from 100 to 199, leaving out what
    // is drawn near the ends.
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
            count += image.pixel(x, y) == text;
    return count;
}

TEST(TitleBarTest, SitsAboveTheContentsWhichKeepTheirPlaces)
{
    Window window(MinimiseAndClose);
    TitleBar bar(&window);
    EXPECT_EQ(bar.geometry(), QRect(0, 0, 300, TitleBar::Height));
    EXPECT_EQ(window.content->pos(), QPoint(10, 5 + TitleBar::Height));
    EXPECT_EQ(window.minimumSize(), QSize(300, 200 + TitleBar::Height));
    EXPECT_EQ(window.maximumSize(), window.minimumSize()) << "still fixed";
}

TEST(TitleBarTest, OffersTheWindowsButtonsButNeverMaximise)
{
    struct Case {
        const char* name;
        Qt::WindowFlags flags;
        bool minimise, close;
    } cases[] = {
        {"minimise and close", MinimiseAndClose, true, true},
        {"close only", Qt::WindowCloseButtonHint, false, true},
        {"maximise asked for too", MinimiseAndClose | Qt::WindowMaximizeButtonHint, true, true},
    };
    for (const Case& c : cases) {
        Window window(c.flags);
        TitleBar bar(&window);
        EXPECT_EQ(bar.MinimiseButton() != nullptr, c.minimise) << c.name;
        EXPECT_EQ(bar.CloseButton() != nullptr, c.close) << c.name;
        // The bools add up to the number of buttons expected, so an extra maximise button would
        // fail the third case, which allows two.
        EXPECT_EQ(bar.findChildren<QAbstractButton*>().size(), int(c.minimise) + int(c.close)) << c.name;
    }
}

TEST(TitleBarTest, ButtonsMinimiseAndCloseAndADoubleClickLeavesTheSize)
{
    Window window(MinimiseAndClose);
    TitleBar bar(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseDClick(&bar, Qt::LeftButton, {}, QPoint(60, TitleBar::Height / 2));
    EXPECT_FALSE(window.isMaximized());

    QTest::mouseClick(bar.MinimiseButton(), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
    window.showNormal();

    QTest::mouseClick(bar.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected) << "closed as Escape or Alt+F4 would";
}

TEST(TitleBarTest, ShowsTheCaptionAndFollowsItsChanges)
{
    Window window(MinimiseAndClose);
    // Emptied before the bar exists, so the count of 0 below shows that nothing but a caption has
    // the text colour there.
    window.setWindowTitle(QString());
    TitleBar bar(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    EXPECT_EQ(captionPixels(bar), 0);

    window.setWindowTitle(QStringLiteral("Vesper"));
    EXPECT_GT(captionPixels(bar), 20);
}

TEST(TitleBarTest, ARightClickOpensTheWindowsMenu)
{
    Window window(MinimiseAndClose);
    TitleBar bar(&window);
    window.show();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(50, 10), bar.mapToGlobal(QPoint(50, 10)));
    QApplication::sendEvent(&bar, &click);
    EXPECT_EQ(window.menus, 1);
}

}  // namespace
