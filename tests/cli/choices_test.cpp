// Command-line choices made on the model alone: what they store, what the
// timer then does, that a request while armed arms again or says why, and
// that a wrong request changes nothing at all. No window is built.
#include "support/CoreFixture.h"

#include "firing/TriggerTexts.h"
#include "storage/CppSQLite3.h"

#include "support/FileSizeLimit.h"

namespace {

class ChoicesTest : public CoreTest {
protected:
    void expectStored(std::initializer_list<std::pair<const char*, const char*>> globals)
    {
        for (const auto& [key, value] : globals)
            EXPECT_EQ(setting("Global", key), value) << key;
    }
};

TEST_F(ChoicesTest, EachChoiceIsStoredAndTheModelHoldsIt)
{
    withInstalledActions();
    withSettings("[Global]\n");
    open();

    ASSERT_EQ(request({"--countdown", "0:00:02", "--action", "hibernate", "--force"}).status, ExitOk);
    expectStored({{"isCountdown", "1"}, {"CountdownTimeH", "0"}, {"CountdownTimeM", "0"}, {"CountdownTimeS", "2"},
                  {"CurrentAction", "3"}, {"CurrentActionId", "4"}, {"IsForceClose", "1"}});
    EXPECT_EQ(choices().Effective(), TimerChoices::Kind::Countdown);
    EXPECT_EQ(choices().ActionId(), 4);
    EXPECT_TRUE(choices().Force());
    EXPECT_FALSE(timer().IsRunning()) << "nothing asked to start";

    ASSERT_EQ(request({"--at", "7:30", "--action", "2", "--no-force"}).status, ExitOk);
    expectStored({{"isCountdown", "0"}, {"AutoShutdownTimeH", "7"}, {"AutoShutdownTimeM", "30"},
                  {"AutoShutdownTimeS", "0"}, {"CurrentAction", "1"}, {"IsForceClose", "0"}});
    EXPECT_EQ(choices().Effective(), TimerChoices::Kind::Clock);
    // The countdown length chosen before is kept.
    EXPECT_EQ(setting("Global", "CountdownTimeS"), "2");

    // By the name shown in the list.
    ASSERT_EQ(request({"--action", "试运行"}).status, ExitOk);
    EXPECT_EQ(setting("Global", "CurrentAction"), "5");
    EXPECT_EQ(shown_, 3) << "a handed-over request brings the window up";
}

TEST_F(ChoicesTest, StartRunsTheTimerAfreshAndStopEndsIt)
{
    withInstalledActions();
    open();

    ASSERT_EQ(request({"--countdown", "0:00:01", "--action", "poweroff", "--start"}).status, ExitOk);
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(timer().DisplayText(), "00:00:01.000");
    tick(5);

    // A new length while counting: the countdown starts again with it.
    ASSERT_EQ(request({"--countdown", "0:00:02", "--start"}).status, ExitOk);
    EXPECT_EQ(timer().DisplayText(), "00:00:02.000");
    tick(19);
    EXPECT_TRUE(power_.calls.empty());

    ASSERT_EQ(request({"--stop"}).status, ExitOk);
    EXPECT_FALSE(timer().IsRunning());
    // Stopping what is stopped is no fault.
    EXPECT_EQ(request({"--stop"}).status, ExitOk);
    tick(30);
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(ChoicesTest, StopAlsoEndsAClockTimerThatRunsOnAfterItsAction)
{
    clock_.set(2025, 12, 15, 7, 29, 59, 900);
    withInstalledActions();
    withSettings("[Global]\nTABSel=0\n[Daily]\nType=EveryDay\n");
    open();

    ASSERT_EQ(request({"--at", "7:30:00", "--action", "poweroff", "--start"}).status, ExitOk);
    tick(3);
    ASSERT_EQ(power_.calls.size(), 1u);
    ASSERT_TRUE(timer().IsRunning()) << "clock mode carries on for the next day";

    ASSERT_EQ(request({"--stop"}).status, ExitOk);
    EXPECT_FALSE(timer().IsRunning());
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
        EXPECT_FALSE(timer().IsRunning());
        EXPECT_FALSE(choices().IsCountdown());
    }
}

TEST_F(ChoicesTest, ARowAddedBehindTheModelsBackIsArmedByItsId)
{
    withInstalledActions();
    open();
    {
        CppSQLite3DB database;
        database.Open(folder_.filePath("d.db3"), true);
        database.Query("insert into action (aname, run) values ('late', '/bin/late')").Release();
    }
    ASSERT_EQ(request({"--countdown", "0:00:01", "--action", "late", "--start"}).status, ExitOk);
    tick(10);
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0], "/bin/late");
}

TEST_F(ChoicesTest, TwoEntriesOfOneNameRunTheOneChosen)
{
    withInstalledActions();
    {
        CppSQLite3DB database;
        database.Open(folder_.filePath("d.db3"), true);
        database.Query("insert into action (aname, run) values ('backup', '/bin/first')").Release();
        database.Query("insert into action (aname, run) values ('backup', '/bin/second')").Release();
    }
    // The second "backup" is the tenth entry; its id is 10.
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=1\nCurrentAction=9\n");
    open();
    EXPECT_EQ(choices().ActionId(), 10);
    ASSERT_TRUE(timer().Start());
    tick(10);
    ASSERT_EQ(launcher_.started.size(), 1u);
    EXPECT_EQ(launcher_.started[0], "/bin/second");
}

TEST_F(ChoicesTest, AnOptionHandedOverWhileArmedArmsItAgainWithTheNewValue)
{
    withInstalledActions();
    processes_.start(100, "old");
    processes_.start(200, "new");
    open();
    ASSERT_EQ(request({"--after-exit", "old", "--action", "poweroff", "--start"}).status, ExitOk);
    ASSERT_EQ(timer().Status().state, TimerStatus::State::Waiting);

    ASSERT_EQ(request({"--after-exit", "new"}).status, ExitOk);
    EXPECT_TRUE(timer().Status().awaited.contains("new"));
    EXPECT_EQ(setting("Global", "AfterExitTarget"), "new");

    // The old program's end is nothing to the timer any more.
    processes_.end(100);
    tick(400);
    EXPECT_TRUE(power_.calls.empty());
    processes_.end(200);
    tick(400);
    EXPECT_EQ(power_.calls.size(), 1u);
}

TEST_F(ChoicesTest, AnOptionThatCannotBeArmedWhileArmedIsRefusedWithItsReason)
{
    withInstalledActions();
    processes_.start(100, "old");
    open();
    ASSERT_EQ(request({"--after-exit", "old", "--start"}).status, ExitOk);

    const CommandLineChoices::Answer answer = request({"--after-exit", "nosuchprogram"});
    EXPECT_EQ(answer.status, ExitFailed);
    EXPECT_TRUE(answer.error.contains("nosuchprogram")) << answer.error.toStdString();
    // Refused whole: what waited before still waits, stored as it was.
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(setting("Global", "AfterExitTarget"), "old");
    EXPECT_TRUE(timer().Status().awaited.contains("old"));
}

// What a terminal is told of a trigger that cannot be armed is said in
// both languages, the window's Chinese reason first.
TEST_F(ChoicesTest, ATriggerThatCannotBeArmedIsRefusedInBothLanguages)
{
    withInstalledActions();
    open();
    const struct {
        QStringList arguments;
        const char* english;
    } cases[] = {
        {{"--after-exit", "4242", "--start"}, "process 4242 does not exist or has ended; nothing is awaited"},
        {{"--after-exit", "99999999999999999999", "--start"}, "process 99999999999999999999 does not exist"},
        {{"--after-exit", "nosuchprogram", "--start"}, "no running program is called \"nosuchprogram\""},
    };
    for (const auto& c : cases) {
        const CommandLineChoices::Answer answer = request(c.arguments);
        EXPECT_EQ(answer.status, ExitFailed) << c.english;
        EXPECT_TRUE(answer.error.contains(QStringLiteral(" / ") + QString::fromUtf8(c.english))) << answer.error.toStdString();
        EXPECT_TRUE(answer.error.startsWith(QStringLiteral("进程")) || answer.error.startsWith(QStringLiteral("没有")))
            << answer.error.toStdString();
    }
    EXPECT_EQ(RefusalInEnglish(QStringLiteral("别的")), QString());
}

TEST_F(ChoicesTest, WindowOptionsGoToTheWindowFace)
{
    withInstalledActions();
    open();
    ASSERT_EQ(request({"--hide"}).status, ExitOk);
    EXPECT_EQ(hidden_, 1);
    EXPECT_EQ(shown_, 0);
    ASSERT_EQ(request({}).status, ExitOk);
    EXPECT_EQ(shown_, 1);
    ASSERT_EQ(request({"--show"}).status, ExitOk);
    EXPECT_EQ(shown_, 2);
}

#ifndef _WIN32
// A full disk: each write that changes the file fails, while one that
// changes nothing still "succeeds" and clears the failure before it. The
// request must still hear that its values were not stored, and a start
// whose arming cannot be noted must not be answered as done.
TEST_F(ChoicesTest, WhatCouldNotBeStoredIsNeverAnsweredAsDone)
{
    withInstalledActions();
    // Bigger than the writes may make files: every rewrite fails.
    withSettings("[Global]\nTrigger=Time\nisCountdown=0\nCurrentAction=0\nCurrentActionId=1\n; "
                 + QByteArray(8000, 'x') + "\n");
    open();
    CommandLineChoices::Answer changed, started;
    {
        const testing_support::FileSizeLimit full(4096);
        ASSERT_TRUE(full.ok());
        // The action last: unchanged, so its write is the one that "works".
        changed = request({"--countdown", "0:10", "--action", "poweroff"});
        started = request({"--at", "23:00", "--start"});
    }

    EXPECT_EQ(changed.status, ExitFailed);
    EXPECT_TRUE(changed.error.contains("cannot store")) << changed.error.toStdString();
    EXPECT_EQ(started.status, ExitFailed);
    EXPECT_FALSE(timer().IsRunning()) << "nothing that was asked for could be kept";
    EXPECT_EQ(setting("Global", "isCountdown"), "0");
}

// A folder where no file can be made: said once, at the start, before any
// choice is lost.
TEST_F(ChoicesTest, AFolderThatTakesNoFileIsReportedAtOnce)
{
    withSettings("[Global]\n");
    open();
    EXPECT_TRUE(choices().StoreProblem().isEmpty()) << choices().StoreProblem().toStdString();

    // Root may write into a folder without write permission; a folder
    // that is gone takes no file from anyone.
    app_.Settings.SetPath(folder_.filePath("gone/config.ini"));
    choices().Read();
    EXPECT_TRUE(choices().StoreProblem().contains("gone")) << choices().StoreProblem().toStdString();
}
#endif

}  // namespace
