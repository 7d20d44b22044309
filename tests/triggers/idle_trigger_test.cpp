#include "firing/IdleTrigger.h"
#include "firing/TriggerTexts.h"

#include "support/FakeClock.h"
#include "support/FakeTriggerServices.h"

#include <gtest/gtest.h>

using testing_support::FakeClock;
using testing_support::FakeIdleMonitor;
using Step = TriggerDecision::Step;

namespace {

class IdleTriggerTest : public ::testing::Test {
protected:
    // Lets `ms` pass in steps of a tick and returns every decision that
    // was not None, in order.
    std::vector<TriggerDecision> run(std::int64_t ms, std::int64_t stepMs = 100)
    {
        std::vector<TriggerDecision> seen;
        for (std::int64_t done = 0; done < ms; done += stepMs) {
            clock.advanceMs(stepMs);
            const TriggerDecision decision = trigger.OnTick();
            if (decision.step != Step::None)
                seen.push_back(decision);
        }
        return seen;
    }

    FakeClock clock{2026, 3, 2, 9, 0, 0};
    FakeIdleMonitor monitor;
    IdleTrigger trigger{monitor, clock};
};

TEST_F(IdleTriggerTest, RefusesWithoutAnIdleSourceAndArmsNothing)
{
    monitor.answers = false;
    EXPECT_EQ(trigger.Unavailable(), NoIdleSourceText());
    EXPECT_EQ(trigger.Arm(30, 30), NoIdleSourceText());
    EXPECT_FALSE(trigger.IsArmed());
    EXPECT_FALSE(monitor.watching());
    EXPECT_EQ(trigger.OnTick().step, Step::None);

    monitor.answers = true;
    EXPECT_TRUE(trigger.Unavailable().isEmpty());
}

TEST_F(IdleTriggerTest, RefusesMinutesOutsideOneToADay)
{
    for (const int minutes : {0, -1, 1441, 100000}) {
        EXPECT_EQ(trigger.Arm(minutes, 30), IdleMinutesRangeText(1, 1440)) << minutes;
        EXPECT_FALSE(trigger.IsArmed()) << minutes;
        EXPECT_FALSE(monitor.watching()) << minutes;
    }
    EXPECT_TRUE(trigger.Arm(1, 30).isEmpty());
    EXPECT_TRUE(trigger.Arm(1440, 30).isEmpty());
}

// The desktop is asked about the point where the warning opens.
TEST_F(IdleTriggerTest, WatchesForThePointWhereTheWarningOpens)
{
    struct Case {
        int minutes;
        int warnSeconds;
        std::int64_t threshold;
    };
    const Case cases[] = {
        {30, 30, 30 * 60000 - 30000},
        {5, 0, 5 * 60000},
        {1, -7, 60000},                         // a negative lead counts as none
        {1, 120, 30000},                        // at most half the limit
        {1440, 100000, 1440 * 60000 - 3600000}, // at most an hour
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(trigger.Arm(c.minutes, c.warnSeconds).isEmpty());
        EXPECT_EQ(monitor.threshold, c.threshold) << c.minutes << " min, " << c.warnSeconds << " s";
    }
}

TEST_F(IdleTriggerTest, WarnsBeforeTheLimitCountsDownAndFiresAtIt)
{
    ASSERT_TRUE(trigger.Arm(30, 30).isEmpty());
    int changes = 0;
    trigger.SetOnChange([&] { ++changes; });
    EXPECT_TRUE(run(10 * 60000).empty());  // no word from the desktop: the user is busy

    clock.advanceMs(29 * 60000);
    monitor.idle(29 * 60000 + 30000);      // the desktop reports a little late
    EXPECT_EQ(changes, 1);
    const TriggerDecision opened = trigger.OnTick();
    EXPECT_EQ(opened.step, Step::WarningOpen);
    EXPECT_EQ(opened.secondsLeft, 30);
    EXPECT_TRUE(trigger.IsWarningOpen());
    ASSERT_TRUE(trigger.MsLeft().has_value());
    EXPECT_EQ(*trigger.MsLeft(), 30000);

    const std::vector<TriggerDecision> rest = run(30000);
    ASSERT_EQ(rest.size(), 30u);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(rest[i].step, Step::WarningCount);
        EXPECT_EQ(rest[i].secondsLeft, 29 - i);
    }
    EXPECT_EQ(rest.back().step, Step::Fire);
    EXPECT_FALSE(trigger.IsArmed());
    EXPECT_FALSE(monitor.watching());
    EXPECT_TRUE(run(60000).empty());  // once only
}

// Moving the mouse to the warning's buttons is input: it puts the action
// off (the user is back), but the warning waits for the click a while
// before it closes by itself.
TEST_F(IdleTriggerTest, InputWhileTheWarningIsOpenPutsTheActionOffButLeavesTheWarningToAnswer)
{
    ASSERT_TRUE(trigger.Arm(1, 10).isEmpty());
    clock.advanceMs(50000);
    monitor.idle();
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    EXPECT_FALSE(run(5000).empty());

    monitor.input();
    EXPECT_EQ(trigger.OnTick().step, Step::WarningHold);
    EXPECT_TRUE(trigger.IsWarningOpen()) << "the click on a button must find it";
    EXPECT_FALSE(trigger.MsLeft().has_value()) << "the action is off";
    monitor.input();  // more movement changes nothing
    // Well past the old limit: nothing fires; the warning closes on its own.
    std::vector<TriggerDecision> seen = run(IdleTrigger::AnswerMs - 200);
    EXPECT_TRUE(seen.empty());
    seen = run(400);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().step, Step::WarningClose);
    EXPECT_FALSE(trigger.IsWarningOpen());
    EXPECT_TRUE(run(20000).empty());

    monitor.idle();  // 50 s without input again
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    const std::vector<TriggerDecision> rest = run(10000);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back().step, Step::Fire);
}

TEST_F(IdleTriggerTest, AwayAgainBeforeTheHeldWarningClosedCountsAfresh)
{
    ASSERT_TRUE(trigger.Arm(1, 30).isEmpty());
    clock.advanceMs(30000);
    monitor.idle();
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);
    monitor.input();
    EXPECT_EQ(trigger.OnTick().step, Step::WarningHold);
    clock.advanceMs(1000);
    monitor.idle(40000);  // a source that reports late: the warning is due at once
    const TriggerDecision reopened = trigger.OnTick();
    EXPECT_EQ(reopened.step, Step::WarningOpen);
    EXPECT_EQ(reopened.secondsLeft, 29);  // counted from arming, 31 s ago
}

TEST_F(IdleTriggerTest, InputBeforeTheWarningLeavesNothingToClose)
{
    ASSERT_TRUE(trigger.Arm(10, 30).isEmpty());
    monitor.input();
    EXPECT_EQ(trigger.OnTick().step, Step::None);
}

TEST_F(IdleTriggerTest, WithoutAWarningFiresWhenTheLimitIsReached)
{
    ASSERT_TRUE(trigger.Arm(2, 0).isEmpty());
    clock.advanceMs(120000);
    monitor.idle(120000);
    EXPECT_EQ(trigger.OnTick().step, Step::Fire);
}

// A user who was away before Start gets the whole time, counted from Start.
TEST_F(IdleTriggerTest, CountsFromArmingAtTheEarliest)
{
    ASSERT_TRUE(trigger.Arm(1, 10).isEmpty());
    monitor.idle(3 * 3600000);  // the desktop says: away for three hours
    EXPECT_TRUE(run(49900).empty());
    const std::vector<TriggerDecision> warned = run(100);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].step, Step::WarningOpen);
    EXPECT_EQ(warned[0].secondsLeft, 10);
    const std::vector<TriggerDecision> rest = run(10000);
    EXPECT_EQ(rest.back().step, Step::Fire);
}

// The computer slept while the warning stood open: waking is no sign the
// user left, so the action waits for a whole new stretch.
TEST_F(IdleTriggerTest, AfterSleepingThroughTheLimitStartsTheTimeAgain)
{
    ASSERT_TRUE(trigger.Arm(1, 10).isEmpty());
    clock.advanceMs(50000);
    monitor.idle();
    EXPECT_EQ(trigger.OnTick().step, Step::WarningOpen);

    clock.advanceMs(3600000);
    EXPECT_EQ(trigger.OnTick().step, Step::WarningClose);
    EXPECT_TRUE(trigger.IsArmed());
    EXPECT_TRUE(run(49900).empty());
    EXPECT_EQ(run(100).at(0).step, Step::WarningOpen);
    EXPECT_EQ(run(10000).back().step, Step::Fire);
}

TEST_F(IdleTriggerTest, DisarmStopsWatchingAndIgnoresLateNews)
{
    ASSERT_TRUE(trigger.Arm(1, 10).isEmpty());
    trigger.Disarm();
    EXPECT_FALSE(monitor.watching());
    EXPECT_EQ(trigger.OnTick().step, Step::None);
    EXPECT_TRUE(run(120000).empty());
    EXPECT_EQ(trigger.AwaitedText(), QStringLiteral("（无操作 1 分钟后）"));
}

}  // namespace
