/*
 * Runs the dialog through the fixture and checks what the user can see and press in each state:
 * counting, run out, stopped, or with the warning up. Settings are written before open(), so each
 * test begins from a stored state; clicks and ticks then drive the dialog, and the tests read back
 * widgets, the settings file and the recorded power calls. Loops over several inputs reuse one
 * dialog, so every round has to leave it ready for the next start.
 */
#include "app/VesperDlgFixture.h"
#include "app/WarningWindow.h"
#include "schedule/SchedulePage.h"

#include <QCheckBox>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowStateTest : public VesperDlgTest {
protected:
    // A countdown of one second, run out: the display stays over the
    // picker, frozen.
    void countdownRunOut()
    {
        // The ASSERTs below leave only this helper when they fail; the test that called it runs
        // on.
        QTest::mouseClick(start(), Qt::LeftButton);
        tick(10);
        ASSERT_FALSE(dialog_->IsLoopRunning());
        ASSERT_FALSE(display()->isHidden());
    }

    // What the mouse meets at the middle of the display: the display lets
    // clicks through to what lies under it.
    void clickTheDisplay()
    {
        const QPoint centre = display()->geometry().center();
        QWidget* under = dialog_->childAt(centre);
        ASSERT_NE(under, nullptr);
        // QTest wants the point in the clicked widget's own coordinates; mapFrom() needs the
        // dialog to be an ancestor, which holds for whatever childAt() returns.
        QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(dialog_.get(), centre));
    }

    // True only when no check box on the page is disabled, so it also answers true for a page
    // without check boxes.
    bool pageControlsEnabled(int page)
    {
        bool enabled = true;
        for (QWidget* control : dialog_->Page(page)->findChildren<QCheckBox*>())
            enabled = enabled && control->isEnabled();
        return enabled;
    }
};

TEST_F(WindowStateTest, AClickOrKeyOnTheFrozenDisplayShowsThePickerAndChangesNothing)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=1\nCurrentAction=5\n");
    open();
    const QTime set(0, 0, 1);

    const std::function<void()> inputs[] = {
        [this] { clickTheDisplay(); },
        [this] { QTest::keyClick(countdownPicker(), Qt::Key_Up); },
        [this] { QTest::keyClicks(countdownPicker(), "4"); },
    };
    // The rounds share one dialog: the next countdown lasts one second only if the input before it
    // left the picker alone.
    for (const auto& input : inputs) {
        countdownRunOut();
        input();
        EXPECT_TRUE(display()->isHidden());
        EXPECT_EQ(countdownPicker()->time(), set);
        EXPECT_EQ(setting("Global", "CountdownTimeS"), "1");
    }

    // In view, the picker takes the next key.
    QTest::keyClick(countdownPicker(), Qt::Key_Up);
    // Only a difference is asked for, as the result depends on which section of the picker the key
    // steps.
    EXPECT_NE(countdownPicker()->time(), set);
}

TEST_F(WindowStateTest, WhileCountingTheCoveredPickerTakesNothing)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=5\nCountdownTimeS=0\n");
    open();
    QTest::mouseClick(start(), Qt::LeftButton);
    clickTheDisplay();
    QTest::keyClick(countdownPicker(), Qt::Key_Up);
    EXPECT_FALSE(display()->isHidden());
    EXPECT_EQ(countdownPicker()->time(), QTime(0, 5, 0));
    EXPECT_TRUE(dialog_->IsLoopRunning());
}

TEST_F(WindowStateTest, CountdownModeStoredAtStartGreysTheScheduleFromTheFirstMoment)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nTABSel=1\n");
    open();
    EXPECT_TRUE(allTabsEnabled(false));
    EXPECT_FALSE(pageControlsEnabled(1));

    // Nor does a stopped countdown bring them back.
    QTest::mouseClick(start(), Qt::LeftButton);
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_TRUE(allTabsEnabled(false));

    // This click unticks the stored countdown mode, and only that gives the schedule back.
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    EXPECT_TRUE(allTabsEnabled(true));
    EXPECT_TRUE(pageControlsEnabled(1));
}

TEST_F(WindowStateTest, ClockModeAtStartLeavesTheScheduleToTheUser)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=0\nTABSel=1\n");
    open();
    EXPECT_TRUE(allTabsEnabled(true));
    EXPECT_TRUE(pageControlsEnabled(1));
    // In clock mode the tabs are locked just while the loop runs, so stopping is enough to free
    // them.
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_TRUE(allTabsEnabled(false));
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_TRUE(allTabsEnabled(true));
}

TEST_F(WindowStateTest, EscapeAndTheCloseBoxOfTheWarningCancelAsItsButtonDoes)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=20\n");
    open();
    const std::function<void(WarningWindow*)> putAway[] = {
        [](WarningWindow* warning) { QTest::keyClick(warning, Qt::Key_Escape); },
        [](WarningWindow* warning) { warning->close(); },
    };
    for (const auto& away : putAway) {
        QTest::mouseClick(start(), Qt::LeftButton);
        // Twenty seconds is short enough for the warning to be up right after the click, before
        // any tick.
        ASSERT_NE(dialog_->Warning(), nullptr);
        ASSERT_TRUE(dialog_->Warning()->isVisible());
        away(dialog_->Warning());
        EXPECT_FALSE(dialog_->Warning()->isVisible());
        EXPECT_FALSE(dialog_->IsLoopRunning());
        // Ten ticks ran out one second above, so 300 go past the twenty; a countdown still alive
        // would have left a power call.
        tick(300);
        EXPECT_TRUE(power_.calls.empty());
    }
}

TEST_F(WindowStateTest, TheWindowOffersNoMaximiseBox)
{
    withInstalledActions();
    open();
    // The widget's flags are what was asked for, the window handle's what the platform window was
    // given. The handle exists only once the native window does, hence after open().
    for (const Qt::WindowFlags flags : {dialog_->windowFlags(), dialog_->windowHandle()->flags()}) {
        // Without CustomizeWindowHint the window manager may add one.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    }
}

}  // namespace
