// Where the main window goes: back where the user left it, kept in
// config.ini, and always whole on a screen that exists.
#include "app/VesperDlgFixture.h"
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(WindowPlacementTest, LandsWholeOnTheScreenItOverlapsMost)
{
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        QPoint expected;
    };
    const Case cases[] = {
        {"inside stays", {100, 200, 600, 400}, {left}, {100, 200}},
        {"past the right edge comes back", {1700, 200, 600, 400}, {left}, {1320, 200}},
        {"above the top comes down", {100, -50, 600, 400}, {left}, {100, 0}},
        {"mostly on the second screen goes there", {1800, 900, 600, 400}, {left, right}, {1920, 624}},
        {"on a screen unplugged since goes to the first", {4000, 300, 600, 400}, {left, right}, {1320, 300}},
        {"larger than the screen keeps its corner on it", {-30, -30, 3000, 2000}, {left}, {0, 0}},
        {"no screen known leaves it", {10, 20, 30, 40}, {}, {10, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_placement::OnScreen(c.frame, c.screens), c.expected) << c.name;
}

TEST(WindowPlacementTest, CentresTheWholeFrameOnTheAvailableAreaAtEveryScale)
{
    // 1600 x 1000 at scales 1, 1.5 and 2 (the areas in the program's own
    // units), a panel of 48 at the top; the window of 450 x 360 with a
    // title bar of 30 and borders of 4.
    struct Case {
        const char* name;
        QSize frame;
        QRect area;
        QPoint expected;
    };
    const Case cases[] = {
        {"scale 1", {458, 394}, {0, 48, 1600, 952}, {571, 327}},
        {"scale 1.5", {458, 394}, {0, 32, 1067, 635}, {304, 152}},
        {"scale 2", {458, 394}, {0, 24, 800, 476}, {171, 65}},
        {"taller than the area: the title bar stays on it", {458, 520}, {0, 24, 800, 476}, {171, 24}},
        {"a second screen to the left", {458, 394}, {-1280, 0, 1280, 1024}, {-869, 315}},
    };
    for (const Case& c : cases) {
        const QPoint at = window_placement::Centred(c.frame, c.area);
        EXPECT_EQ(at, c.expected) << c.name;
        EXPECT_GE(at.y(), c.area.top()) << c.name << ": the title bar above the area";
    }
}

TEST(WindowPlacementTest, ReadsOnlyWholeNumbers)
{
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    CIni settings;
    settings.SetPath(folder.filePath("config.ini"));
    EXPECT_FALSE(window_placement::Read(settings));
    window_placement::Write(settings, {-40, 75});
    EXPECT_EQ(window_placement::Read(settings), QPoint(-40, 75));
    for (const char* bad : {"", "12px", "x", "99999999999"}) {
        settings.WriteText("Global", "WindowLeft", bad);
        EXPECT_FALSE(window_placement::Read(settings)) << bad;
    }
}

class PlacementTest : public VesperDlgTest {
protected:
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(PlacementTest, ComesBackWhereItWasLeftAndOnScreen)
{
    withInstalledActions();
    withSettings("[Global]\nWindowLeft=40\nWindowTop=30\n");
    open();
    EXPECT_EQ(dialog_->pos(), QPoint(40, 30));

    // Shown, nothing is written; moved by the user, it is once it rests.
    QCoreApplication::processEvents();
    auto* rest = dialog_->findChild<QTimer*>(QStringLiteral("placementWrite"));
    ASSERT_NE(rest, nullptr);
    EXPECT_FALSE(rest->isActive());
    dialog_->move(60, 50);
    QCoreApplication::processEvents();
    ASSERT_TRUE(rest->isActive());
    EXPECT_EQ(setting("Global", "WindowLeft"), "40");
    QMetaObject::invokeMethod(rest, "timeout");
    EXPECT_EQ(setting("Global", "WindowLeft"), "60");
    EXPECT_EQ(setting("Global", "WindowTop"), "50");

    // A trip to the notification area brings it back to the same place.
    dialog_->Icon().OnHideRequested();
    dialog_->setVisible(false);
    dialog_->move(300, 300);
    emit dialog_->Icon().showWindowRequested();
    EXPECT_EQ(dialog_->pos(), QPoint(60, 50));

    // A place off every screen now is brought back on.
    dialog_.reset();
    withSettings("[Global]\nWindowLeft=90000\nWindowTop=-5000\n");
    open();
    // Against the right edge, and at the top: the test screen is lower than
    // the window, whose top with its title then stays in reach.
    EXPECT_EQ(dialog_->x() + dialog_->width(), screen().right() + 1);
    EXPECT_EQ(dialog_->y(), screen().top());
}
