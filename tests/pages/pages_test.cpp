/*
 * Checks the daily and weekly schedule pages by clicking their buttons and reading config.ini
 * afterwards. Control finds a button by its number, and the file is examined in two ways: Stored
 * asks the settings object for one key, while ConfigText compares the whole text and so also
 * catches a write that should not have happened. A page reads its rule when it is built, so tests
 * that start from a stored rule write the file first. The last test runs both pages through the
 * countdown lock in one loop.
 */
#include "PageFixture.h"
#include "schedule/SetDailyDlg.h"
#include "schedule/SetWeeklyDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Looks the button up by object name, so 1039 becomes "control1039", and by type: asking for a
// QCheckBox will not find a radio button, while QAbstractButton matches both kinds.
template <typename Button>
Button* Control(QWidget& page, int id)
{
    auto* button = page.findChild<Button*>(QStringLiteral("control%1").arg(id));
    EXPECT_NE(button, nullptr) << "no control " << id;
    return button;
}

// The order matters: the first entry is the button Tab must reach while none is checked, and 1036
// is followed by 1038, as the Right arrow goes.
const std::vector<int> kDailyIds = {1049, 1036, 1038, 1040, 1039, 1041};
// Monday to Sunday, matching the keys W1 to W7. Some numbers occur on the daily page too, so a
// lookup has to start from the right page.
const std::vector<int> kWeeklyIds = {1036, 1037, 1038, 1039, 1040, 1041, 1042};

using DailyPageTest = PageFixture;
using WeeklyPageTest = PageFixture;
using PageEnableTest = PageFixture;

TEST_F(DailyPageTest, OpensOnTheStoredRuleAndWritesNothing)
{
    struct Case {
        const char* config;
        int checkedId;  // -1: none
    };
    const Case cases[] = {
        {"", -1},
        {"[Global]\nTABSel=0\n", -1},
        {"[Daily]\nType=Only7\n", 1039},
        {"[Daily]\nType=No67\n", 1036},
        {"[Daily]\nType=EveryDay\n", 1049},
        {"[Daily]\nType=everyday\n", -1},  // only the exact word counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        WriteConfig(c.config);
        SetDailyDlg page(app_);
        for (int id : kDailyIds)
            EXPECT_EQ(Control<QRadioButton>(page, id)->isChecked(), id == c.checkedId) << id;
        // The whole text must be unchanged, so even adding a default rule for an unset or unknown
        // type would fail.
        EXPECT_EQ(ConfigText(), c.config);
    }
}

TEST_F(DailyPageTest, EachClickWritesItsRuleEvenWhenAlreadyOn)
{
    WriteConfig("[Daily]\nType=Only7\n");
    SetDailyDlg page(app_);
    page.show();

    // Changed behind the page's back: a click on the button already on
    // must still put its rule back.
    app_.Settings.WriteText("Daily", "Type", "No7");
    QTest::mouseClick(Control<QRadioButton>(page, 1039), Qt::LeftButton);
    EXPECT_EQ(Stored("Daily", "Type"), "Only7");

    // Starts away from 1039, which is on at this point, and comes back to it last, so each click
    // here turns on a button that was off.
    const std::pair<int, const char*> clicks[] = {
        {1049, "EveryDay"}, {1036, "No67"}, {1038, "No7"}, {1040, "Only6"}, {1041, "Only67"}, {1039, "Only7"},
    };
    for (const auto& [id, type] : clicks) {
        QTest::mouseClick(Control<QRadioButton>(page, id), Qt::LeftButton);
        EXPECT_EQ(Stored("Daily", "Type"), type);
        EXPECT_TRUE(Control<QRadioButton>(page, id)->isChecked());
    }
    EXPECT_TRUE(page.LastProblem().isEmpty());
}

TEST_F(DailyPageTest, RadioButtonsAreOneGroupAndOneStopOfTheTabOrder)
{
    SetDailyDlg page(app_);
    page.show();
    // None checked: Tab reaches the first.
    for (int id : kDailyIds)
        EXPECT_EQ(bool(Control<QRadioButton>(page, id)->focusPolicy() & Qt::TabFocus), id == kDailyIds[0]) << id;
    // Two clicks, so that the second must both clear the first button and take the Tab stop over
    // from it.
    QTest::mouseClick(Control<QRadioButton>(page, 1040), Qt::LeftButton);
    QTest::mouseClick(Control<QRadioButton>(page, 1036), Qt::LeftButton);
    for (int id : kDailyIds) {
        EXPECT_EQ(Control<QRadioButton>(page, id)->isChecked(), id == 1036) << id;
        EXPECT_EQ(bool(Control<QRadioButton>(page, id)->focusPolicy() & Qt::TabFocus), id == 1036) << id;
    }

    // The arrows move within the group and choose as they go, as a click.
    QRadioButton* focused = Control<QRadioButton>(page, 1036);
    QApplication::setActiveWindow(&page);
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_Right);
    EXPECT_EQ(Stored("Daily", "Type"), "No7");
    EXPECT_TRUE(Control<QRadioButton>(page, 1038)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(page, 1038)->focusPolicy() & Qt::TabFocus);
}

TEST_F(DailyPageTest, AClickTheFileRefusesIsReported)
{
    // The folder does not exist, so the settings file cannot be created and the write behind the
    // click fails.
    app_.Settings.SetPath(app_.Folder + "/no-such-folder/config.ini");
    SetDailyDlg page(app_);
    page.show();
    QTest::mouseClick(Control<QRadioButton>(page, 1049), Qt::LeftButton);
    EXPECT_TRUE(page.LastProblem().contains("config.ini")) << page.LastProblem().toStdString();
}

TEST_F(WeeklyPageTest, OpensWithOnlyExactOnesTicked)
{
    WriteConfig("[Weekly]\nW1=1\nW2=true\nW3=0\nW5=yes\nW7=1\n");
    SetWeeklyDlg page(app_);
    // In the order of kWeeklyIds. "true", "0" and "yes" show clear, as do W4 and W6, which have no
    // key at all.
    const bool ticked[] = {true, false, false, false, false, false, true};
    for (std::size_t i = 0; i < kWeeklyIds.size(); ++i)
        EXPECT_EQ(Control<QCheckBox>(page, kWeeklyIds[i])->isChecked(), ticked[i]) << kWeeklyIds[i];
    EXPECT_EQ(ConfigText(), "[Weekly]\nW1=1\nW2=true\nW3=0\nW5=yes\nW7=1\n");
}

TEST_F(WeeklyPageTest, AClickWritesOnlyTheClickedDay)
{
    const std::string before = "[Weekly]\nW2=true\nW7=1\n";
    WriteConfig(before);
    SetWeeklyDlg page(app_);
    page.show();

    QCheckBox* sunday = Control<QCheckBox>(page, 1042);
    QTest::mouseClick(sunday, Qt::LeftButton);
    EXPECT_EQ(Stored("Weekly", "W7"), "0");
    // Only the value of W7 changes. W2 keeps its "true" although its box shows clear, so the page
    // does not write all its boxes back on a click.
    EXPECT_EQ(ConfigText(), "[Weekly]\nW2=true\nW7=0\n");
    QTest::mouseClick(sunday, Qt::LeftButton);
    EXPECT_EQ(Stored("Weekly", "W7"), "1");

    // Monday to Saturday in turn: each box writes its own key and no other.
    // Tuesday's "true" shows clear, so its click stores "1" too.
    const char* const keys[] = {"W1", "W2", "W3", "W4", "W5", "W6"};
    for (std::size_t day = 0; day < 6; ++day) {
        QTest::mouseClick(Control<QCheckBox>(page, kWeeklyIds[day]), Qt::LeftButton);
        for (std::size_t k = 0; k < 6; ++k) {
            // Boxes up to the clicked one hold "1"; later ones are untouched. After Monday's click
            // W1 is "1", W2 still "true" and W3 to W6 missing; after Tuesday's, W2 is "1" as well.
            const std::string want = k <= day ? "1" : k == 1 ? "true" : "<none>";
            EXPECT_EQ(Stored("Weekly", keys[k]), want) << keys[k] << " after the click on box " << kWeeklyIds[day];
        }
    }
    EXPECT_EQ(Stored("Weekly", "W7"), "1");
}

TEST_F(PageEnableTest, CountdownGreysTheDailyAndWeeklyControlsAndStopsClicks)
{
    struct Case {
        const char* name;
        // Hands each page back as its base class, so one loop can drive both.
        std::function<std::unique_ptr<SchedulePage>(AppContext&)> make;
        std::vector<int> ids;
        const char* section;
    };
    const Case cases[] = {
        {"daily", [](AppContext& app) { return std::make_unique<SetDailyDlg>(app); }, kDailyIds, "Daily"},
        {"weekly", [](AppContext& app) { return std::make_unique<SetWeeklyDlg>(app); }, kWeeklyIds, "Weekly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConfig("");
        std::unique_ptr<SchedulePage> page = c.make(app_);
        page->show();

        app_.CountdownChosen = [] { return true; };
        page->EnableControls();
        for (int id : c.ids) {
            auto* button = Control<QAbstractButton>(*page, id);
            EXPECT_FALSE(button->isEnabled()) << id;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // Still empty after a click on every control, so none of them reached the settings.
        EXPECT_EQ(ConfigText(), "");

        app_.CountdownChosen = [] { return false; };
        page->EnableControls();
        for (int id : c.ids)
            EXPECT_TRUE(Control<QAbstractButton>(*page, id)->isEnabled()) << id;
        // The same kind of click now writes its section, which shows that the lock, and not the
        // way of clicking, kept the file empty before.
        QTest::mouseClick(Control<QAbstractButton>(*page, c.ids.back()), Qt::LeftButton);
        EXPECT_NE(ConfigText().find(c.section), std::string::npos);
    }
}

}  // namespace
