// The list of running programs to wait for: the ones with a window first,
// marked, in any sort; and a title bar of its own where nobody draws one.
#include "app/ProgramPicker.h"
#include "app/TitleBar.h"
#include "support/FakeTriggerServices.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Fills a fake process list and reads the picker's rows back as text, so that order and marking
// can be compared in one go.
class ProgramPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two programs with a window come late both by name and by number, so finding them at
        // the top cannot be the result of a plain sort. The two "bash" entries show that processes
        // of one name keep a row each.
        processes_.start(5, "at-spi-bus-launcher");
        processes_.start(10, "bash");
        processes_.start(11, "bash");
        processes_.start(20, "firefox", false, "Mozilla Firefox");
        processes_.start(30, "xclock", false, "xclock");
    }

    // Gives the names from top to bottom, with a star behind each one set in bold, which is how
    // the picker marks a program with a window.
    static QStringList rows(const ProgramPicker& picker)
    {
        QStringList names;
        QTreeWidget* list = picker.List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(0) + (list->topLevelItem(i)->font(0).bold() ? "*" : "");
        return names;
    }

    // The picker reads this list again at Refresh(). As a member it outlives the pickers, which
    // are locals of the tests.
    testing_support::FakeProcesses processes_;
};

}  // namespace

TEST_F(ProgramPickerTest, ProgramsWithAWindowComeFirstMarkedInEitherOrderOfAnyColumn)
{
    ProgramPicker picker(processes_);
    EXPECT_EQ(rows(picker), QStringList({"firefox*", "xclock*", "at-spi-bus-launcher", "bash", "bash"}));
    EXPECT_EQ(picker.List()->topLevelItem(0)->text(2), "Mozilla Firefox");

    // Descending order turns the names round within each group, but the group with windows stays
    // on top.
    picker.List()->sortItems(0, Qt::DescendingOrder);
    EXPECT_EQ(rows(picker), QStringList({"xclock*", "firefox*", "bash", "bash", "at-spi-bus-launcher"}));
    picker.List()->sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(rows(picker), QStringList({"firefox*", "xclock*", "at-spi-bus-launcher", "bash", "bash"}));

    // A program that opens its window later moves up at a refresh.
    processes_.start(40, "gimp", false, "GNU Image Manipulation Program");
    // The sort by name is chosen before the refresh, so the new row has to take its place between
    // "firefox" and "xclock" instead of going to the end.
    picker.List()->sortItems(0, Qt::AscendingOrder);
    picker.Refresh();
    EXPECT_EQ(rows(picker).first(3), QStringList({"firefox*", "gimp*", "xclock*"}));
}

TEST_F(ProgramPickerTest, DrawsItsOwnTitleBarWhereTheDesktopDrawsNone)
{
    ProgramPicker framed(processes_, nullptr, ProgramPicker::Frame::AsDesktop);
    EXPECT_EQ(framed.findChild<TitleBar*>(), nullptr) << "the offscreen desktop frames its windows";

    ProgramPicker picker(processes_, nullptr, ProgramPicker::Frame::Own);
    auto* bar = picker.findChild<TitleBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar's height is added to the window's, so the list does not have to give up room for it.
    EXPECT_EQ(picker.size(), QSize(ProgramPicker::Width, ProgramPicker::Height + TitleBar::Height));
    // The list lies whole below the bar.
    const QRect list(picker.List()->mapTo(&picker, QPoint(0, 0)), picker.List()->size());
    EXPECT_GE(list.top(), TitleBar::Height);
    EXPECT_TRUE(picker.rect().contains(list));
    ASSERT_NE(bar->CloseButton(), nullptr);
    // Shown first, since a dialog that was never visible would pass the last check without being
    // closed. The bar's button has to end the dialog as a cancel does, with a single rejected
    // signal.
    picker.show();
    QSignalSpy rejected(&picker, &QDialog::rejected);
    QTest::mouseClick(bar->CloseButton(), Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(picker.isVisible());
}
