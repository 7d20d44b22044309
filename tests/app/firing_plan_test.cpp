#include "firing/FiringPlan.h"
#include "support/FakeClock.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using testing_support::FakeClock;
using Step = FiringPlan::Step;

// Steps and warning changes by name, not as raw bytes, when a comparison
// fails.
static void PrintTo(Step step, std::ostream* out)
{
    static const char* const names[] = {"Show", "Hold", "Fire", "CountdownDone", "Missed"};
    *out << names[static_cast<int>(step)];
}
static void PrintTo(WarningSchedule::Change change, std::ostream* out)
{
    static const char* const names[] = {"None", "Open", "Count", "Close"};
    *out << names[static_cast<int>(change)];
}

namespace {

const auto never = [](const platform::SystemTime&) { return false; };
const auto always = [](const platform::SystemTime&) { return true; };

std::string dateOf(const platform::SystemTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

// A countdown driven by a clock that the test moves: each tick lets
// `stepMs` pass first, as the timer would.
struct Countdown {
    FakeClock clock{2026, 12, 15, 14, 0, 0, 0};
    FiringPlan plan{clock, never};

    std::string start(int h, int m, int s) { return plan.Start(true, h, m, s); }
    FiringPlan::Tick tick(long long stepMs = 100)
    {
        clock.advanceMs(stepMs);
        return plan.OnTick();
    }
};

TEST(CountdownLoop, OnTimeTicksShowEveryTenthAndFireOnTheTickThatReachesTheDeadline)
{
    struct Case {
        int h, m, s;
        std::string first;
        std::vector<std::string> shown;  // the first ticks' texts
        int firingTick;
        long long lateMs;
    };
    const Case cases[] = {
        // Nothing to count down: the first tick fires, a tick after the deadline.
        {0, 0, 0, "00:00:00.000", {}, 1, 100},
        {0, 0, 1, "00:00:01.000", {"00:00:00.899", "00:00:00.799"}, 10, 0},
        {0, 45, 0, "00:45:00.000",
         {"00:44:59.899", "00:44:59.799", "00:44:59.699", "00:44:59.599", "00:44:59.499", "00:44:59.399",
          "00:44:59.299", "00:44:59.199", "00:44:59.099", "00:44:58.999", "00:44:58.899"},
         27000, 0},
    };
    for (const Case& c : cases) {
        Countdown countdown;
        EXPECT_EQ(countdown.start(c.h, c.m, c.s), c.first);
        int tickNumber = 0;
        FiringPlan::Tick t;
        std::string last;
        do {
            ++tickNumber;
            t = countdown.tick();
            if (t.step == Step::Show) {
                if (tickNumber <= static_cast<int>(c.shown.size()))
                    EXPECT_EQ(t.text, c.shown[tickNumber - 1]) << c.first << " tick " << tickNumber;
                last = t.text;
            }
        } while (t.step == Step::Show && tickNumber < 30000);
        EXPECT_EQ(t.step, Step::CountdownDone) << c.first;
        EXPECT_EQ(tickNumber, c.firingTick) << c.first;
        EXPECT_EQ(t.lateMs, c.lateMs) << c.first;
        if (c.firingTick > 1)
            EXPECT_EQ(last, "00:00:00.099") << c.first;
    }
}

TEST(CountdownLoop, TicksAFewMillisecondsOffStillShowTheirTenth)
{
    Countdown countdown;
    countdown.start(0, 0, 1);
    EXPECT_EQ(countdown.tick(95).text, "00:00:00.899");   // early
    EXPECT_EQ(countdown.tick(106).text, "00:00:00.799");  // late
    countdown.tick(100 * 7 - 4);
    EXPECT_EQ(countdown.tick(100).step, Step::CountdownDone);  // 3 ms before the deadline
}

TEST(CountdownLoop, AfterAStallTheDisplayJumpsAndTheActionComesAtTheDeadline)
{
    Countdown countdown;
    countdown.start(0, 1, 0);
    for (int i = 0; i < 5; ++i)
        countdown.tick();
    // Ten seconds without a tick: a frozen desktop, a stopped process.
    FiringPlan::Tick t = countdown.tick(10000);
    ASSERT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "00:00:49.499");
    EXPECT_EQ(countdown.tick().text, "00:00:49.399");

    int ticks = 0;
    while ((t = countdown.tick()).step == Step::Show)
        ++ticks;
    EXPECT_EQ(t.step, Step::CountdownDone);
    EXPECT_EQ(ticks, 493);  // 49.4 s of ticks, the last one at the deadline
}

TEST(CountdownLoop, ADeadlinePassedUnseenFiresWithinTheGraceAndIsMissedBeyondIt)
{
    struct Case {
        long long gapMs;
        Step step;
        long long lateMs;
    };
    const Case cases[] = {
        {5000 + 30000, Step::CountdownDone, 30000},
        {5000 + FiringPlan::GraceMs(), Step::CountdownDone, FiringPlan::GraceMs()},
        {5000 + FiringPlan::GraceMs() + 1, Step::Missed, FiringPlan::GraceMs() + 1},
        {5000 + 3600000, Step::Missed, 3600000},
    };
    for (const Case& c : cases) {
        Countdown countdown;
        countdown.start(0, 0, 5);
        // The computer sleeps through the deadline.
        const FiringPlan::Tick t = countdown.tick(c.gapMs);
        EXPECT_EQ(t.step, c.step) << c.gapMs;
        EXPECT_EQ(t.lateMs, c.lateMs) << c.gapMs;
        EXPECT_EQ(dateOf(t.moment), "2026-12-15 14:00:05") << c.gapMs;
    }
}

TEST(CountdownLoop, SettingTheClockMovesNeitherTheDeadlineNorTheDisplay)
{
    Countdown countdown;
    countdown.start(0, 0, 2);
    countdown.tick();
    countdown.clock.jumpMs(-3600000);
    EXPECT_EQ(countdown.tick().text, "00:00:01.799");
    countdown.clock.jumpMs(+7200000);
    EXPECT_EQ(countdown.tick().text, "00:00:01.699");
}

TEST(CountdownLoop, StartAgainCountsFromTheFullLength)
{
    Countdown countdown;
    countdown.start(0, 0, 5);
    for (int tick = 0; tick < 20; ++tick)
        countdown.tick();
    EXPECT_EQ(countdown.start(0, 0, 5), "00:00:05.000");
    EXPECT_EQ(countdown.tick().text, "00:00:04.899");
}

TEST(CountdownLoop, PostponingPutsTheActionTenRealMinutesAfterTheClick)
{
    Countdown countdown;
    countdown.start(0, 0, 30);
    countdown.tick();
    const FiringPlan::Upcoming next = countdown.plan.Next();
    EXPECT_EQ(next.msLeft, 29900);
    EXPECT_EQ(dateOf(next.moment), "2026-12-15 14:00:30");
    countdown.tick(20000);
    countdown.plan.Postpone();
    EXPECT_EQ(countdown.tick().text, "00:09:59.899");
    EXPECT_EQ(dateOf(countdown.plan.Next().moment), "2026-12-15 14:10:20");
    countdown.clock.advanceMs(FiringPlan::PostponeMs - 200);
    EXPECT_EQ(countdown.tick().step, Step::CountdownDone);
}

// Clock mode, configured for 23:00:00, with ticks every 100 ms unless a
// test lets more time pass.
struct ClockMode {
    FakeClock clock{2026, 12, 15, 22, 59, 58, 0};
    std::vector<std::string> asked;  // the days the schedule was asked about
    bool scheduled = true;
    int h = 23, m = 0, s = 0;
    FiringPlan plan{clock, [this](const platform::SystemTime& day) {
                        asked.push_back(dateOf(day));
                        return scheduled;
                    }};

    std::string start()
    {
        plan.SetTimeOfDay(h, m, s);
        return plan.Start(false, 0, 0, 0);
    }
    FiringPlan::Tick tick(long long stepMs = 100)
    {
        clock.advanceMs(stepMs);
        return now();
    }
    FiringPlan::Tick now()
    {
        plan.SetTimeOfDay(h, m, s);
        return plan.OnTick();
    }
    // Ticks until the clock has moved `ms` on; counts the firings.
    int run(long long ms)
    {
        int fired = 0;
        for (long long passed = 0; passed < ms; passed += 100)
            fired += tick().step == Step::Fire;
        return fired;
    }
};

TEST(ClockLoop, StartShowsTheTimeOfDay)
{
    const FakeClock clock(2025, 12, 15, 14, 3, 27, 500);
    FiringPlan plan(clock, always);
    EXPECT_EQ(plan.Start(false, 0, 0, 0), "14:03:27.500");
}

TEST(ClockLoop, FiresOnceInTheConfiguredSecondAndHoldsTheDisplayThrough)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 22, 59, 59, 850);
    loop.start();
    FiringPlan::Tick t = loop.now();
    EXPECT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "22:59:59.850");

    int fired = 0;
    for (int tick = 0; tick < 10; ++tick) {
        t = loop.tick();
        if (loop.clock.localTime().wSecond == 0) {
            EXPECT_NE(t.step, Step::Show);
            if (t.step == Step::Fire) {
                ++fired;
                EXPECT_EQ(dateOf(t.moment), "2026-12-15 23:00:00");
            }
        }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(loop.asked, std::vector<std::string>{"2026-12-15 23:00:00"});
    loop.clock.set(2026, 12, 15, 23, 0, 1, 50);
    t = loop.now();
    EXPECT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "23:00:01.050");

    // The next day it fires again.
    loop.clock.set(2026, 12, 16, 23, 0, 0, 0);
    EXPECT_EQ(loop.now().step, Step::Fire);
}

TEST(ClockLoop, ADayTheScheduleRefusesLetsTheMomentPass)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 23, 0, 0, 0);
    loop.scheduled = false;
    loop.start();
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(loop.now().step, Step::Hold);
        loop.clock.advanceMs(100);
    }
    // Asked on every tick of the second, since the answer may change.
    EXPECT_EQ(loop.asked.size(), 10u);
    EXPECT_EQ(loop.now().step, Step::Show);
}

TEST(ClockLoop, AConfiguredSecondNoTickSawFiresOnceOnTheNextTickWithThatMomentsDate)
{
    struct Case {
        int h, m, s;
        int fromH, fromM, fromS;
        long long gapMs;
        std::string moment;
        long long lateMs;
    };
    const Case cases[] = {
        // Frozen for six seconds across 23:00:00.
        {23, 0, 0, 22, 59, 58, 6000, "2026-12-15 23:00:00", 4000},
        // A gap across midnight asks about the day the moment belonged to.
        {23, 59, 59, 23, 59, 58, 4000, "2026-12-15 23:59:59", 3000},
        {0, 0, 0, 23, 59, 58, 4000, "2026-12-16 00:00:00", 2000},
        // Just within the grace.
        {23, 0, 0, 22, 59, 58, 2000 + FiringPlan::GraceMs(), "2026-12-15 23:00:00", FiringPlan::GraceMs()},
    };
    for (const Case& c : cases) {
        ClockMode loop;
        loop.h = c.h, loop.m = c.m, loop.s = c.s;
        loop.clock.set(2026, 12, 15, c.fromH, c.fromM, c.fromS, 0);
        loop.start();
        EXPECT_EQ(loop.now().step, Step::Show);
        const FiringPlan::Tick t = loop.tick(c.gapMs);
        EXPECT_EQ(t.step, Step::Fire) << c.moment;
        EXPECT_EQ(dateOf(t.moment), c.moment);
        EXPECT_EQ(t.lateMs, c.lateMs) << c.moment;
        EXPECT_EQ(loop.asked, std::vector<std::string>{c.moment});
        EXPECT_EQ(loop.run(3000), 0) << c.moment;
    }
}

TEST(ClockLoop, AMomentOverdueBeyondTheGraceIsMissedOnlyOnAScheduledDay)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 22, 0, 0, 0);
    loop.start();
    loop.now();
    // The laptop sleeps from 22:00 to 23:30.
    FiringPlan::Tick t = loop.tick(90 * 60000);
    EXPECT_EQ(t.step, Step::Missed);
    EXPECT_EQ(dateOf(t.moment), "2026-12-15 23:00:00");
    EXPECT_EQ(t.lateMs, 30 * 60000);
    EXPECT_EQ(loop.tick().step, Step::Show);

    ClockMode refused;
    refused.scheduled = false;
    refused.clock.set(2026, 12, 15, 22, 0, 0, 0);
    refused.start();
    EXPECT_EQ(refused.tick(90 * 60000).step, Step::Show);
}

TEST(ClockLoop, SettingTheClockAheadFiresWithinTheGraceAndMissesBeyondIt)
{
    ClockMode near;
    near.start();
    near.clock.jumpMs(10000);  // 22:59:58 -> 23:00:08
    EXPECT_EQ(near.now().step, Step::Fire);

    ClockMode far;
    far.start();
    far.clock.jumpMs(2 * 3600000);
    EXPECT_EQ(far.now().step, Step::Missed);
}

TEST(ClockLoop, AMomentFiresOnceEvenWhenItsLocalTimeComesRoundAgain)
{
    // Clocks going back (the end of summer time, or by hand) bring the
    // configured time round a second time on the same date.
    ClockMode loop;
    loop.start();
    EXPECT_EQ(loop.run(3000), 1);
    loop.clock.jumpMs(-3600000);
    loop.now();
    EXPECT_EQ(loop.run(3600000), 0);
    // A day on, it fires as usual.
    loop.clock.advanceDays(1);
    loop.clock.jumpMs(-10000);
    EXPECT_EQ(loop.run(20000), 1);
}

TEST(ClockLoop, StartAgainInTheFiringSecondDoesNotFireAgain)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 23, 0, 0, 100);
    loop.start();
    EXPECT_EQ(loop.now().step, Step::Fire);
    loop.tick();
    loop.start();
    EXPECT_EQ(loop.run(900), 0);
}

TEST(ClockLoop, StartPressedAfterTheMomentWaitsForTheNextDay)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 23, 0, 5, 0);
    loop.start();
    EXPECT_EQ(loop.run(3000), 0);
    EXPECT_TRUE(loop.asked.empty());
    const FiringPlan::Upcoming next = loop.plan.Next();
    EXPECT_EQ(dateOf(next.moment), "2026-12-16 23:00:00");
    EXPECT_EQ(next.msLeft, 86400000 - 8000);
}

TEST(ClockLoop, APostponedActionFiresOnceWithoutAskingAndTheDayAfterKeepsTheConfiguredTime)
{
    ClockMode loop;
    loop.start();
    loop.now();
    const FiringPlan::Upcoming next = loop.plan.Next();
    EXPECT_EQ(next.msLeft, 2000);
    loop.plan.Postpone();
    EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-15 23:09:58");
    EXPECT_TRUE(loop.plan.Next().postponed);
    // The schedule allowed the action when it was put off; it is not
    // asked again.
    loop.scheduled = false;
    EXPECT_EQ(loop.run(3000), 0);
    EXPECT_EQ(loop.run(600000), 1);
    loop.scheduled = true;
    loop.plan.ScheduleChanged();
    EXPECT_EQ(loop.run(3600000), 0);
    EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-16 23:00:00");
}

TEST(ClockLoop, AnActionCarriedOutEarlyDoesNotFireAtItsMoment)
{
    ClockMode loop;
    loop.start();
    EXPECT_TRUE(loop.plan.CarryOutNow());
    EXPECT_EQ(loop.run(3000), 0);
    EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-16 23:00:00");
}

TEST(LoopNext, CountsToTheEndOfTheCountdownOrTheNextConfiguredTime)
{
    FakeClock clock(2025, 12, 15, 22, 58, 30);
    FiringPlan plan(clock, always);
    plan.Start(true, 1, 2, 3);
    EXPECT_EQ(plan.Next().msLeft, (62 * 60 + 3) * 1000);

    plan.SetTimeOfDay(23, 0, 0);
    plan.Start(false, 0, 0, 0);
    EXPECT_EQ(plan.Next().msLeft, 90 * 1000);
    // Past the time of day, the next one is tomorrow's.
    plan.SetTimeOfDay(1, 0, 0);
    clock.set(2025, 12, 15, 23, 0, 0);
    EXPECT_EQ(plan.Next().msLeft, 120 * 60 * 1000);
}

}  // namespace

namespace {

// Ticks every 100 ms until `ms` have passed; the firing and missed ticks.
std::vector<FiringPlan::Tick> runAndCollect(ClockMode& loop, long long ms)
{
    std::vector<FiringPlan::Tick> happened;
    for (long long passed = 0; passed < ms; passed += 100) {
        const FiringPlan::Tick t = loop.tick();
        if (t.step == Step::Fire || t.step == Step::Missed)
            happened.push_back(t);
    }
    return happened;
}

TEST(ClockLoop, APostponedActionSurvivesAStopAndAStartAsWellAsAStartWhileRunning)
{
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "Pause, then Start" : "--start while running");
        ClockMode loop;
        loop.clock.set(2026, 12, 15, 22, 59, 31, 0);
        loop.start();
        loop.now();
        loop.plan.Postpone();
        if (stopFirst)
            loop.plan.Stop();
        loop.tick();
        loop.start();
        EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-15 23:09:31");
        const std::vector<FiringPlan::Tick> happened = runAndCollect(loop, 11 * 60000);
        ASSERT_EQ(happened.size(), 1u);
        EXPECT_EQ(happened[0].step, Step::Fire);
        EXPECT_EQ(dateOf(happened[0].moment), "2026-12-15 23:09:31");
        EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-16 23:00:00");
    }
}

TEST(ClockLoop, AStartWhileRunningKeepsAMomentThatNoTickHasSeenYet)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 22, 59, 59, 500);
    loop.start();
    loop.now();
    // The desktop stalls across 23:00:00; --start comes before the tick.
    loop.clock.advanceMs(1200);
    loop.start();
    EXPECT_EQ(loop.now().step, Step::Fire);
    EXPECT_EQ(loop.run(3000), 0);
}

TEST(ClockLoop, AClickHandledBeforeALateTickActsOnTheDueMomentOnce)
{
    // Stalled across the configured second, warning open; the stall ends
    // within that second or after it, and the click comes before the tick.
    struct Stall {
        long long ms;
        const char* postponedTo;
    };
    const Stall stalls[] = {{1200, "2026-12-15 23:10:00"}, {2500, "2026-12-15 23:10:02"}};
    enum class Click { CarryOutNow, Postpone };
    for (const Stall& stall : stalls) {
        for (const Click click : {Click::CarryOutNow, Click::Postpone}) {
            SCOPED_TRACE(testing::Message() << (click == Click::CarryOutNow ? "立即执行" : "推迟 10 分钟") << " after "
                                            << stall.ms << " ms");
            ClockMode loop;
            loop.clock.set(2026, 12, 15, 22, 59, 59, 500);
            loop.start();
            loop.now();
            loop.clock.advanceMs(stall.ms);
            const FiringPlan::Upcoming next = loop.plan.Next();
            EXPECT_EQ(dateOf(next.moment), "2026-12-15 23:00:00");
            EXPECT_LE(next.msLeft, 0);
            // About the moment's own day, as the late tick would ask.
            EXPECT_EQ(loop.asked, std::vector<std::string>{"2026-12-15 23:00:00"});
            if (click == Click::CarryOutNow) {
                EXPECT_TRUE(loop.plan.CarryOutNow());
                EXPECT_TRUE(runAndCollect(loop, 24 * 3600000LL - 10000).empty());
            } else {
                loop.plan.Postpone();
                const std::vector<FiringPlan::Tick> happened = runAndCollect(loop, 24 * 3600000LL - 10000);
                ASSERT_EQ(happened.size(), 1u);
                EXPECT_EQ(dateOf(happened[0].moment), stall.postponedTo);
            }
            EXPECT_EQ(loop.run(20000), 1);  // the next evening's
        }
    }
}

TEST(Postponing, AnActionPostponedAndSleptThroughIsMissedBeyondTheGrace)
{
    // The click puts the action off to 23:09:58 (a countdown's to the same
    // real moment); the computer then sleeps past it, and the first tick
    // on waking decides. A postponed action keeps the overdue rule of any
    // other: nobody wants a power-off hours after they closed the lid.
    struct Case {
        bool countdown;
        long long overdueMs;
        Step step;
    };
    const Case cases[] = {
        {false, FiringPlan::GraceMs(), Step::Fire},
        {false, FiringPlan::GraceMs() + 1, Step::Missed},
        {false, 8 * 3600000LL, Step::Missed},
        {true, FiringPlan::GraceMs(), Step::CountdownDone},
        {true, FiringPlan::GraceMs() + 1, Step::Missed},
        {true, 8 * 3600000LL, Step::Missed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.countdown ? "countdown" : "clock mode") << ", woken " << c.overdueMs
                                        << " ms after the postponed moment");
        ClockMode loop;
        if (c.countdown)
            loop.plan.Start(true, 0, 0, 30);
        else
            loop.start();
        loop.now();
        loop.plan.Postpone();
        const FiringPlan::Tick t = loop.tick(FiringPlan::PostponeMs + c.overdueMs);
        EXPECT_EQ(t.step, c.step);
        EXPECT_EQ(t.lateMs, c.overdueMs);
        EXPECT_EQ(dateOf(t.moment), "2026-12-15 23:09:58");
        if (c.countdown) {
            EXPECT_FALSE(loop.plan.IsRunning());
        } else {
            // Missed or carried out, it is done with; the schedule goes on.
            EXPECT_TRUE(runAndCollect(loop, 60000).empty());
            EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-16 23:00:00");
        }
    }
}

TEST(ClockLoop, AfterTheMomentFiredTheRestOfItsSecondLooksToTheNextDay)
{
    // The firing tick closes the warning, but a click on 立即执行 queued
    // behind it still arrives in the same second, and a hidden window's
    // loop sleeps as long as the plan says; so may the second itself come
    // again, when the clock is set back. What the plan names as coming
    // then, warns of, and would carry out on that click, is tomorrow's
    // action, never the one just carried out.
    for (const bool clockSetBack : {false, true}) {
        SCOPED_TRACE(clockSetBack ? "the clock set back into the firing second" : "later in the firing second");
        ClockMode loop;
        loop.clock.set(2026, 12, 15, 22, 59, 59, 900);
        loop.start();
        loop.now();
        EXPECT_EQ(loop.plan.Warning().change, WarningSchedule::Change::Open);
        ASSERT_EQ(loop.tick().step, Step::Fire);
        if (clockSetBack) {
            loop.run(3000);
            loop.clock.jumpMs(-3000);
        }
        loop.clock.advanceMs(600);  // 23:00:00.600, no tick yet

        const FiringPlan::Upcoming next = loop.plan.Next();
        EXPECT_EQ(dateOf(next.moment), "2026-12-16 23:00:00");
        EXPECT_EQ(next.msLeft, 86400000 - 600);
        EXPECT_EQ(loop.plan.MsUntilNextChange(), next.msLeft - WarningSchedule::DefaultLeadSeconds * 1000);
        // The warning still up for the action carried out goes away.
        EXPECT_EQ(loop.plan.Warning().change, WarningSchedule::Change::Close);

        // The late click counts as tomorrow's action; the one just carried
        // out does not come again in the rest of its second, nor later.
        ASSERT_TRUE(loop.plan.CarryOutNow());
        EXPECT_EQ(loop.run(5000), 0);
        EXPECT_EQ(dateOf(loop.plan.Next().moment), "2026-12-17 23:00:00");
    }
}

TEST(ClockLoop, TheNextMomentIsTheFirstDayTheScheduleAllows)
{
    // Tuesday 15 December 2026, 22:00.
    struct Case {
        const char* rule;
        std::function<bool(const platform::SystemTime&)> allows;
        const char* next;  // empty: no day within a year
    };
    const Case cases[] = {
        {"every day", [](const platform::SystemTime&) { return true; }, "2026-12-15 23:00:00"},
        {"Wednesday only", [](const platform::SystemTime& d) { return d.wDayOfWeek == 3; }, "2026-12-16 23:00:00"},
        {"no weekday", [](const platform::SystemTime&) { return false; }, ""},
        {"a date a year and a day ahead",
         [](const platform::SystemTime& d) { return d.wYear == 2027 && d.wMonth == 12 && d.wDay == 16; }, ""},
        {"a date 365 days ahead",
         [](const platform::SystemTime& d) { return d.wYear == 2027 && d.wMonth == 12 && d.wDay == 15; },
         "2027-12-15 23:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        FakeClock clock(2026, 12, 15, 22, 0, 0);
        FiringPlan plan(clock, c.allows);
        plan.SetTimeOfDay(23, 0, 0);
        plan.Start(false, 0, 0, 0);
        const FiringPlan::Upcoming next = plan.Next();
        EXPECT_EQ(next.scheduled, *c.next != '\0');
        if (next.scheduled)
            EXPECT_EQ(dateOf(next.moment), c.next);
    }
}

TEST(CountdownLoop, TheMomentNamedIsTheSecondItFiresInAndFollowsTheClock)
{
    Countdown countdown;
    countdown.clock.set(2026, 12, 15, 10, 0, 0, 600);
    countdown.start(0, 45, 0);
    EXPECT_EQ(dateOf(countdown.plan.Next().moment), "2026-12-15 10:45:00");
    countdown.tick();
    countdown.clock.jumpMs(3600000);
    countdown.tick();
    EXPECT_EQ(dateOf(countdown.plan.Next().moment), "2026-12-15 11:45:00");
    FiringPlan::Tick t;
    while ((t = countdown.tick()).step == Step::Show) {
    }
    EXPECT_EQ(t.step, Step::CountdownDone);
    EXPECT_EQ(dateOf(countdown.clock.localTime()), "2026-12-15 11:45:00");
}

TEST(SummerTime, APostponedActionHappensTenRealMinutesAfterTheClick)
{
    testing_support::CentralEuropeanTime berlin;
    if (!berlin.inEffect())
        GTEST_SKIP() << berlin.whyNot();
    struct Case {
        const char* night;
        int month, day, hour, minute, second;
        const char* fires;
    };
    const Case cases[] = {
        // 02:00 becomes 03:00.
        {"summer time starts", 3, 29, 1, 54, 40, "2026-03-29 03:04:40"},
        // 03:00 becomes 02:00; postponed in the first 02:55.
        {"summer time ends", 10, 25, 2, 55, 0, "2026-10-25 02:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.night);
        ClockMode loop;
        loop.clock.useProcessZone();
        loop.clock.set(2026, c.month, c.day, c.hour, c.minute, c.second);
        loop.h = c.hour, loop.m = c.minute, loop.s = c.second + 10;
        loop.start();
        loop.now();
        loop.plan.Postpone();
        EXPECT_EQ(loop.plan.Next().msLeft, FiringPlan::PostponeMs);
        const std::vector<FiringPlan::Tick> happened = runAndCollect(loop, FiringPlan::PostponeMs);
        ASSERT_EQ(happened.size(), 1u);
        EXPECT_EQ(happened[0].step, Step::Fire);
        EXPECT_EQ(happened[0].lateMs, 0);
        EXPECT_EQ(dateOf(happened[0].moment), c.fires);
    }
}

TEST(SummerTime, LatenessIsRealTimeAndATimeTheClocksSkipIsMissed)
{
    testing_support::CentralEuropeanTime berlin;
    if (!berlin.inEffect())
        GTEST_SKIP() << berlin.whyNot();
    struct Case {
        int h, m, s;      // configured
        long long gapMs;  // one stall from 01:59:40, then ticks
        Step step;
        long long lateMs;
    };
    const Case cases[] = {
        // Times that do not exist that night.
        {2, 59, 30, 0, Step::Missed, -1},
        {2, 58, 59, 0, Step::Missed, -1},
        // 30 real seconds late, though the wall clock says an hour more.
        {1, 59, 50, 39900, Step::Fire, 30000},
        {3, 0, 10, 0, Step::Fire, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
        ClockMode loop;
        loop.clock.useProcessZone();
        loop.clock.set(2026, 3, 29, 1, 59, 40);
        loop.h = c.h, loop.m = c.m, loop.s = c.s;
        loop.start();
        loop.now();
        if (c.gapMs)
            loop.clock.advanceMs(c.gapMs);
        const std::vector<FiringPlan::Tick> happened = runAndCollect(loop, 60000);
        ASSERT_EQ(happened.size(), 1u);
        EXPECT_EQ(happened[0].step, c.step);
        if (c.lateMs >= 0)
            EXPECT_EQ(happened[0].lateMs, c.lateMs);
    }
}

}  // namespace
