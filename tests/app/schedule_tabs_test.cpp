/*
 * Drives the four schedule tabs by mouse and keyboard and checks that the selected tab, the
 * visible page, the stored TABSel and the rule that lets the action fire agree. Whether a rule
 * allows the day is seen from outside: the fake clock is run across 23:00 and the recorded power
 * calls are looked at. Settings and the monthly database are written before open(), so that the
 * window starts from them.
 */
#include "VesperDlgFixture.h"
#include "schedule/SchedulePage.h"
#include "storage/CppSQLite3.h"
#include "support/FakeClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class ScheduleTabsTest : public VesperDlgTest {
protected:
    void clickTab(int index) { QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(index).center()); }

    // isHidden tells whether the page itself was hidden, whatever the state of its parents, which
    // isVisible would mix in.
    bool pageShown(int index) { return !dialog_->Page(index)->isHidden(); }

    // Runs the clock across 23:00:00 of the clock's day and tells whether
    // the action fired.
    bool firesAtElevenPm()
    {
        // Starts 50 ms before the hour on Monday 15 December 2025, the date which the rules in
        // these tests allow or refuse.
        clock_.set(2025, 12, 15, 22, 59, 59, 950);
        QTest::mouseClick(start(), Qt::LeftButton);
        tick(3);
        // After the action Pause is off and the tabs stay disabled; Start
        // and Pause give them back.
        if (!pause()->isEnabled())
            QTest::mouseClick(start(), Qt::LeftButton);
        QTest::mouseClick(pause(), Qt::LeftButton);
        const bool fired = !power_.calls.empty();
        // The record is emptied so that a second call in the same test sees only its own firing.
        // The timer is also left stopped, which lets the caller click a tab next.
        power_.calls.clear();
        return fired;
    }
};

TEST_F(ScheduleTabsTest, TheFourPagesAreTabsWithTheInstalledCaptions)
{
    withInstalledActions();
    withSettings("[Global]\nTAB0=按天\nTAB1=按周\nTAB2=按月\nTAB3=按年\n");
    open();
    ASSERT_EQ(tabs()->count(), 4);
    EXPECT_EQ(tabs()->tabText(0), "按天");
    EXPECT_EQ(tabs()->tabText(3), "按年");
    EXPECT_EQ(tabs()->GetCurSel(), 0);
    EXPECT_TRUE(pageShown(0));
    EXPECT_FALSE(pageShown(1));
    // Each page sits inside the tab control below the tabs.
    EXPECT_EQ(dialog_->Page(2)->pos(), QPoint(4, 28));
}

TEST_F(ScheduleTabsTest, TheStoredTabIsSelectedAndDecidesTheClockLoop)
{
    withInstalledActions();
    // Only the monthly rule would allow today; the daily rule never does.
    withSettings("[Global]\nTABSel=2\n[Daily]\nType=Only67\n");
    ASSERT_TRUE(folder_.copyInstalled("monthly.db3"));
    {
        // The inner block ends the life of db before the window opens. The date is written
        // month-day-year and matches the day that firesAtElevenPm sets.
        CppSQLite3DB db;
        db.Open(folder_.filePath("monthly.db3"));
        db.Query("insert into monthly (date) values (?)", {"12-15-2025"}).Release();
    }
    open();
    EXPECT_EQ(tabs()->GetCurSel(), 2);
    EXPECT_TRUE(pageShown(2));
    EXPECT_EQ(dialog_->CurrentPage(), 2);
    EXPECT_TRUE(firesAtElevenPm());

    // Day and time stay the same for the second run, so the different result can come only from
    // the change of page.
    clickTab(0);
    EXPECT_EQ(setting("Global", "TABSel"), "0");
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    EXPECT_FALSE(firesAtElevenPm());
}

TEST_F(ScheduleTabsTest, AStoredTabThatDoesNotExistNeverFiresUntilATabIsClicked)
{
    withInstalledActions();
    withSettings("[Global]\nTABSel=7\n[Daily]\nType=EveryDay\n");
    open();
    // The two values part here: the tab bar falls back to 0 while CurrentPage keeps the stored 7.
    // The daily page on show would allow every day, yet nothing fires, because the rule follows
    // CurrentPage.
    EXPECT_EQ(tabs()->GetCurSel(), 0);
    EXPECT_EQ(dialog_->CurrentPage(), 7);
    EXPECT_FALSE(firesAtElevenPm());

    // A mode switch finds no page to tell.
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);

    // Tab 0 is already selected, so this click changes no selection. It must still count as a
    // choice; reacting only to a changed index would leave CurrentPage at 7.
    clickTab(0);
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    EXPECT_TRUE(firesAtElevenPm());
}

TEST_F(ScheduleTabsTest, AKeyboardTabChangeIsTheChoiceAsMuchAsAClick)
{
    withInstalledActions();
    withSettings("[Global]\nTABSel=1\n");
    open();
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before setFocus.
    QApplication::setActiveWindow(dialog_.get());
    tabs()->setFocus();
    QTest::keyClick(tabs(), Qt::Key_Right);
    EXPECT_EQ(tabs()->GetCurSel(), 2);
    EXPECT_TRUE(pageShown(2));
    // The page shown is the rule Start uses.
    EXPECT_EQ(dialog_->CurrentPage(), 2);
    EXPECT_EQ(setting("Global", "TABSel"), "2");
}

TEST_F(ScheduleTabsTest, CountdownModeGreysOnlyTheCurrentPage)
{
    withInstalledActions();
    withSettings("[Global]\nTABSel=1\n");
    open();
    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);

    const auto weekdays = dialog_->Page(1)->findChildren<QCheckBox*>();
    // The count is checked first, since the loop below would pass without testing anything on an
    // empty list.
    ASSERT_EQ(weekdays.size(), 7);
    for (QCheckBox* day : weekdays)
        EXPECT_FALSE(day->isEnabled()) << day->text().toStdString();
    const auto dailyButtons = dialog_->Page(0)->findChildren<QRadioButton*>();
    ASSERT_EQ(dailyButtons.size(), 6);
    for (QRadioButton* button : dailyButtons)
        EXPECT_TRUE(button->isEnabled());

    QTest::mouseClick(control<QCheckBox>(IDC_COUNTDOWN), Qt::LeftButton);
    for (QCheckBox* day : weekdays)
        EXPECT_TRUE(day->isEnabled());
}

TEST_F(ScheduleTabsTest, ADisabledTabCannotBeClickedWhileTheLoopRuns)
{
    withInstalledActions();
    open();
    QTest::mouseClick(start(), Qt::LeftButton);
    clickTab(3);
    EXPECT_EQ(tabs()->GetCurSel(), 0);
    EXPECT_TRUE(pageShown(0));
    QTest::mouseClick(pause(), Qt::LeftButton);
    // The same click that was ignored during the run now works, which shows that the lock stopped
    // it and not a wrong position.
    clickTab(3);
    EXPECT_EQ(tabs()->GetCurSel(), 3);
    EXPECT_EQ(dialog_->CurrentPage(), 3);
}

}  // namespace
