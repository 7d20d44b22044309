// Command-line choices made on the real window: what they store, what the
// window shows, and that a wrong request changes nothing at all.
#include "app/CommandLineChoices.h"
#include "app/VesperDlgFixture.h"

#include <QCheckBox>
#include <QTest>

namespace {


class ChoicesTest : public VesperDlgTest {
protected:
    CommandLineChoices::Answer request(const QStringList& arguments)
    {
        return CommandLineChoices::HandleRequest(*dialog_, arguments, folder_.filePath("d.db3"));
    }

    void expectStored(std::initializer_list<std::pair<const char*, const char*>> globals)
    {
        for (const auto& [key, value] : globals)
            EXPECT_EQ(setting("Global", key), value) << key;
    }

    QCheckBox* countdownBox() { return control<QCheckBox>(IDC_COUNTDOWN); }
    QCheckBox* forceBox() { return control<QCheckBox>(IDC_FORCE_CLOSE); }
};

TEST_F(ChoicesTest, EachChoiceIsStoredAndShownAsItsClickWouldBe)
{
    withInstalledActions();
    withSettings("[Global]\n");
    open();

    ASSERT_EQ(request({"--countdown", "0:00:02", "--action", "hibernate", "--force"}).status, ExitOk);
    expectStored({{"isCountdown", "1"}, {"CountdownTimeH", "0"}, {"CountdownTimeM", "0"}, {"CountdownTimeS", "2"},
                  {"CurrentAction", "3"}, {"IsForceClose", "1"}});
    EXPECT_TRUE(countdownBox()->isChecked());
    EXPECT_TRUE(countdownPicker()->isEnabled());
    EXPECT_EQ(countdownPicker()->time(), QTime(0, 0, 2));
    EXPECT_EQ(actions()->currentIndex(), 3);
    EXPECT_TRUE(forceBox()->isChecked());
    // Ticking the countdown box greys the tabs; the command line does what
    // the box does.
    EXPECT_TRUE(allTabsEnabled(false));
    EXPECT_FALSE(dialog_->IsLoopRunning()) << "nothing asked to start";

    ASSERT_EQ(request({"--at", "7:30", "--action", "2", "--no-force"}).status, ExitOk);
    expectStored({{"isCountdown", "0"}, {"AutoShutdownTimeH", "7"}, {"AutoShutdownTimeM", "30"},
                  {"AutoShutdownTimeS", "0"}, {"CurrentAction", "1"}, {"IsForceClose", "0"}});
    EXPECT_FALSE(countdownBox()->isChecked());
    EXPECT_EQ(shutdownPicker()->time(), QTime(7, 30, 0));
    EXPECT_TRUE(allTabsEnabled(true));
    // The countdown length chosen before is kept.
    EXPECT_EQ(setting("Global", "CountdownTimeS"), "2");

    // By the name shown in the list.
    ASSERT_EQ(request({"--action", "试运行"}).status, ExitOk);
    EXPECT_EQ(setting("Global", "CurrentAction"), "5");
}

TEST_F(ChoicesTest, StartRunsTheLoopAfreshAndStopEndsIt)
{
    withInstalledActions();
    open();

    ASSERT_EQ(request({"--countdown", "0:00:01", "--action", "poweroff", "--start"}).status, ExitOk);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_EQ(display()->ShownText(), "00:00:01.000");
    tick(5);

    // A new length while counting: the loop starts again with it.
    ASSERT_EQ(request({"--countdown", "0:00:02", "--start"}).status, ExitOk);
    EXPECT_EQ(display()->ShownText(), "00:00:02.000");
    tick(19);
    EXPECT_TRUE(power_.calls.empty());

    ASSERT_EQ(request({"--stop"}).status, ExitOk);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    // Stopping what is stopped is no fault.
    EXPECT_EQ(request({"--stop"}).status, ExitOk);
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(ChoicesTest, StopAlsoEndsAClockLoopThatRunsOnAfterItsAction)
{
    clock_.set(2025, 12, 15, 7, 29, 59, 900);
    withInstalledActions();
    withSettings("[Global]\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();

    ASSERT_EQ(request({"--at", "7:30:00", "--action", "poweroff", "--start"}).status, ExitOk);
    tick(3);
    ASSERT_EQ(power_.calls.size(), 1u);
    ASSERT_TRUE(dialog_->IsLoopRunning()) << "clock mode carries on for the next day";

    ASSERT_EQ(request({"--stop"}).status, ExitOk);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
}

TEST_F(ChoicesTest, AWrongRequestChangesNothing)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=0\nCurrentAction=5\n");
    open();
    const QByteArray before = folder_.read("config.ini");

    const QStringList requests[] = {
        {"--countdown", "0:00:05", "--action", "nosuch", "--start"},
        {"--countdown", "0:00:05", "--action", "99", "--start"},
        {"--countdown", "0:00:05", "--bogus", "--start"},
        {"--countdown", "25:00:00", "--start"},
        {"--help"},
        {"--version"},
    };
    for (const QStringList& arguments : requests) {
        const CommandLineChoices::Answer answer = request(arguments);
        EXPECT_EQ(answer.status, ExitBadRequest) << arguments.join(' ').toStdString();
        EXPECT_FALSE(answer.error.isEmpty());
        EXPECT_EQ(folder_.read("config.ini"), before) << arguments.join(' ').toStdString();
        EXPECT_FALSE(dialog_->IsLoopRunning());
        EXPECT_FALSE(countdownBox()->isChecked());
    }
}

TEST_F(ChoicesTest, AnActionTheWindowDoesNotListIsRefusedRatherThanMistaken)
{
    withInstalledActions();
    open();
    // Another program adds a row behind the window's back.
    {
        CppSQLite3DB database;
        database.Open(folder_.filePath("d.db3"), true);
        database.Query("insert into action (aname, run) values ('late', '/bin/true')").Release();
    }
    const QByteArray before = folder_.read("config.ini");
    const CommandLineChoices::Answer answer = request({"--action", "late", "--start"});
    EXPECT_EQ(answer.status, ExitFailed);
    EXPECT_TRUE(answer.error.contains("late"));
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_FALSE(dialog_->IsLoopRunning());
}

TEST_F(ChoicesTest, AHandedOverRequestBringsTheWindowUpUnlessToldToHide)
{
    withInstalledActions();
    open();

    // No notification area here: hiding keeps the window in the taskbar.
    ASSERT_EQ(request({"--hide"}).status, ExitOk);
    EXPECT_TRUE(dialog_->isMinimized());

    ASSERT_EQ(request({}).status, ExitOk);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->isMinimized());

    ASSERT_EQ(request({"--countdown", "1", "--hide"}).status, ExitOk);
    EXPECT_TRUE(dialog_->isMinimized());
    ASSERT_EQ(request({"--show"}).status, ExitOk);
    EXPECT_FALSE(dialog_->isMinimized());
}

}  // namespace
