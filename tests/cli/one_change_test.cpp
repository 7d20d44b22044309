// A request from the command line is one change: checked whole, stored in
// one write, armed once, answered once; and what it does to an armed timer
// is what the change rule says, case by case. No window is built.
#include "support/CoreFixture.h"

#include "firing/ChangeRule.h"
#include "firing/StatusTexts.h"

#include "support/FileSizeLimit.h"

namespace {

using Field = TimerChoices::Field;
using Kind = TimerChoices::Kind;
using State = TimerStatus::State;

class OneChangeTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        withInstalledActions();
    }
    std::int64_t momentMs() { return platform::LocalMs(timer().Status().moment); }
    void minutes(int count) { tick(count * 600); }
};

TEST(ChangeRule, EachChoiceTouchesOnlyTheKindWhoseMomentItIs)
{
    struct Case {
        Field field;
        Kind armed;
        ChangeEffect effect;
    };
    const Case cases[] = {
        {Field::Force, Kind::Countdown, ChangeEffect::KeepDeadline},
        {Field::Force, Kind::AfterIdle, ChangeEffect::KeepDeadline},
        {Field::Action, Kind::Clock, ChangeEffect::KeepDeadline},
        {Field::Action, Kind::AfterNetworkIdle, ChangeEffect::KeepDeadline},
        {Field::TimeOfDay, Kind::Clock, ChangeEffect::Replan},
        {Field::TimeOfDay, Kind::Countdown, ChangeEffect::None},
        {Field::Page, Kind::Clock, ChangeEffect::Replan},
        {Field::Page, Kind::AfterExit, ChangeEffect::None},
        {Field::CountdownLength, Kind::Countdown, ChangeEffect::Replan},
        {Field::CountdownLength, Kind::Clock, ChangeEffect::None},
        {Field::Program, Kind::AfterExit, ChangeEffect::Replan},
        {Field::Program, Kind::Countdown, ChangeEffect::None},
        {Field::IdleMinutes, Kind::AfterIdle, ChangeEffect::Replan},
        {Field::IdleMinutes, Kind::AfterCpuIdle, ChangeEffect::None},
        {Field::NetworkIdle, Kind::AfterNetworkIdle, ChangeEffect::Replan},
        {Field::CpuIdle, Kind::AfterCpuIdle, ChangeEffect::Replan},
        {Field::CpuIdle, Kind::AfterPlayback, ChangeEffect::None},
        {Field::PlaybackIdle, Kind::AfterPlayback, ChangeEffect::Replan},
        {Field::Message, Kind::Countdown, ChangeEffect::KeepDeadline},
        {Field::UpdatesIdle, Kind::AfterUpdates, ChangeEffect::Replan},
        {Field::UpdatesIdle, Kind::AfterPlayback, ChangeEffect::None},
        // The kind's own choices count only through the kind they select.
        {Field::Countdown, Kind::Countdown, ChangeEffect::None},
        {Field::Trigger, Kind::AfterExit, ChangeEffect::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.field) * 100 + static_cast<int>(c.armed));
        EXPECT_EQ(EffectOfChange(c.field, c.armed, c.armed), c.effect);
    }
    // Another kind disarms the old one whatever else comes with it.
    EXPECT_EQ(EffectOfChange(Field::Trigger, Kind::Countdown, Kind::AfterExit), ChangeEffect::Rearm);
    EXPECT_EQ(EffectOfChange(Field::Force, Kind::Clock, Kind::Countdown), ChangeEffect::Rearm);
    // The strongest of several.
    TimerChoices::Fields both = Field::Force;
    both |= Field::CountdownLength;
    EXPECT_EQ(EffectOfChange(both, Kind::Countdown, Kind::Countdown), ChangeEffect::Replan);
    // Every field has its row.
    int count = 0;
    const ChangeRuleRow* rows = ChangeRuleRows(&count);
    TimerChoices::Fields seen;
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(seen.Has(rows[i].field)) << "twice: " << static_cast<int>(rows[i].field);
        seen |= rows[i].field;
    }
    EXPECT_EQ(count, static_cast<int>(Field::UpdatesIdle) + 1);
}

// A trigger handed to a running countdown is armed, and the countdown is
// gone: it neither fires at its old moment nor is taken for a put-off
// action.
TEST_F(OneChangeTest, ATriggerHandedToARunningCountdownReplacesItWhole)
{
    struct Case {
        QStringList arguments;
        Kind kind;
    };
    const Case cases[] = {
        {{"--after-exit", "render", "--start"}, Kind::AfterExit},
        {{"--after-idle", "30", "--start"}, Kind::AfterIdle},
        {{"--after-network-idle", "5", "--start"}, Kind::AfterNetworkIdle},
        {{"--after-cpu-idle", "5", "--start"}, Kind::AfterCpuIdle},
        {{"--after-playback", "5", "--start"}, Kind::AfterPlayback},
        // Without --start, a running timer changes kind all the same.
        {{"--after-exit", "render"}, Kind::AfterExit},
    };
    processes_.start(300, "render");
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\n");
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ASSERT_EQ(request({"--countdown", "0:02:00", "--start"}).status, ExitOk);
        const CommandLineChoices::Answer answer = request(c.arguments);
        ASSERT_EQ(answer.status, ExitOk) << answer.error.toStdString();
        const TimerStatus status = timer().Status();
        EXPECT_EQ(status.kind, c.kind);
        EXPECT_EQ(status.state, State::Waiting);
        EXPECT_FALSE(status.postponed);
        EXPECT_TRUE(StatusLineOf(status).startsWith("等待")) << StatusLineOf(status).toStdString();
        // Past the countdown's old end, busy all the while.
        for (int i = 0; i < 1500; ++i) {
            processor_.spend(200, 90);
            network_.counter += 10 * 1024 * 1024;
            playback_.playing = true;
            tick();
        }
        EXPECT_TRUE(power_.calls.empty());
        timer().Stop();
    }
}

TEST_F(OneChangeTest, WhatCannotBeArmedRefusesTheWholeRequestAndLeavesEverythingAsItWas)
{
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\nNetworkIdleInterface=wlan9\n");
    open();
    ASSERT_EQ(request({"--countdown", "0:30:00", "--start"}).status, ExitOk);
    const std::int64_t moment = momentMs();
    const QByteArray before = folder_.read("config.ini");
    for (const QStringList& arguments :
         {QStringList{"--after-exit", "999999", "--start"}, QStringList{"--after-exit", "nosuch", "--force"},
          QStringList{"--after-network-idle", "5", "--action", "restart"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CommandLineChoices::Answer answer = request(arguments);
        EXPECT_EQ(answer.status, ExitFailed);
        EXPECT_FALSE(answer.error.isEmpty());
        EXPECT_EQ(answer.error.count('\n'), 0) << answer.error.toStdString();
        EXPECT_EQ(folder_.read("config.ini"), before);
        EXPECT_TRUE(timer().IsRunning());
        EXPECT_EQ(timer().Status().kind, Kind::Countdown);
        EXPECT_EQ(momentMs(), moment);
    }
    minutes(30);
    tick(2);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"});
}

// Force and the action are not about time: the deadline stays, and so
// does whatever quiet time was already counted.
TEST_F(OneChangeTest, ForceAndTheActionKeepTheDeadlineAndTheCountedTime)
{
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\n");
    open();
    ASSERT_EQ(request({"--countdown", "0:45:00", "--start"}).status, ExitOk);
    minutes(40);
    const std::int64_t moment = momentMs();
    for (const QStringList& arguments : {QStringList{"--force"}, QStringList{"--no-force"},
                                         QStringList{"--action", "restart", "--force"}, QStringList{"--force", "--start"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ASSERT_EQ(request(arguments).status, ExitOk);
        EXPECT_EQ(momentMs(), moment);
    }
    minutes(5);
    tick(2);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"restart force"}) << "the new action, at the old moment";

    // Six quiet minutes of ten are counted; --force does not throw them away.
    ASSERT_EQ(request({"--after-network-idle", "10", "--action", "poweroff", "--start"}).status, ExitOk);
    minutes(6);
    ASSERT_EQ(request({"--no-force"}).status, ExitOk);
    minutes(4);
    tick(20);
    EXPECT_EQ(power_.calls.size(), 2u);
    EXPECT_EQ(power_.calls.back(), "powerOff");
}

TEST_F(OneChangeTest, ACountdownHandedToARunningClockIsArmedInOneStep)
{
    // The countdown stored is of nothing: a request applied piece by piece
    // armed it before its length came, and refused.
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=0\n"
                 "[Daily]\nType=EveryDay\n");
    open();
    ASSERT_EQ(request({"--at", "23:00", "--start"}).status, ExitOk);
    const CommandLineChoices::Answer answer = request({"--countdown", "0:10:00"});
    ASSERT_EQ(answer.status, ExitOk) << answer.error.toStdString();
    EXPECT_TRUE(timer().IsRunning());
    EXPECT_EQ(timer().Status().kind, Kind::Countdown);
    EXPECT_EQ(timer().MsLeft(), 600000);
}

#ifndef _WIN32
// Writes that cannot be made (a full disk, simulated): one request is one
// write, and a refused one changes neither what is armed nor the file.
TEST_F(OneChangeTest, ARequestThatCannotBeStoredChangesNothingAndWritesOnce)
{
    withSettings("[Global]\nCurrentAction=0\nWarnSeconds=0\nIsForceClose=0\n; " + QByteArray(8000, 'x') + "\n");
    open();
    ASSERT_TRUE(timer().Start());
    ASSERT_EQ(timer().Status().kind, Kind::Clock);
    ASSERT_EQ(request({"--countdown", "0:30:00", "--start"}).status, ExitOk);
    const std::int64_t moment = momentMs();
    const QByteArray before = folder_.read("config.ini");

    const unsigned failures = app_.Settings.WriteFailures();
    CommandLineChoices::Answer answer;
    {
        const testing_support::FileSizeLimit full(4096);
        ASSERT_TRUE(full.ok());
        answer = request({"--countdown", "0:05:00", "--action", "restart", "--force"});
    }
    const unsigned writes = app_.Settings.WriteFailures() - failures;

    EXPECT_EQ(answer.status, ExitFailed);
    EXPECT_TRUE(answer.error.contains("cannot store")) << answer.error.toStdString();
    EXPECT_EQ(writes, 1u) << "one write for the whole request, so one wait for a held lock";
    EXPECT_EQ(folder_.read("config.ini"), before);
    EXPECT_EQ(momentMs(), moment);
    minutes(30);
    tick(2);
    EXPECT_EQ(power_.calls, std::vector<std::string>{"powerOff"}) << "the old action, unforced, at the old moment";
}
#endif

}  // namespace
