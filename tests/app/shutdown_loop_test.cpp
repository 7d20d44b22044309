/*
 * Drives ShutdownLoop through its two modes by moving a fake clock by hand, so hours pass without
 * waiting and results are exact to the millisecond. Countdown and ClockMode both pair a clock with
 * a loop: start() sets the loop going, then tick() lets time pass and asks the loop for a Tick,
 * whose step, text, moment and lateMs are compared. In clock mode a callback answers for the
 * schedule and records the moments it is asked about. advanceMs lets time elapse, while jumpMs
 * sets the wall clock alone, which a countdown must ignore.
 */
#include "firing/ShutdownLoop.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::FakeClock;
using Step = ShutdownLoop::Step;

namespace {

// Given to countdown ticks, which must reach CountdownDone although this schedule refuses any day.
const auto never = [](const platform::SystemTime&) { return false; };
const auto always = [](const platform::SystemTime&) { return true; };

// Leaves out the milliseconds, so a moment compares equal to the second whatever fraction it
// carries.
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
    ShutdownLoop loop;

    std::string start(int h, int m, int s) { return loop.Start(true, h, m, s, clock); }
    ShutdownLoop::Tick tick(long long stepMs = 100)
    {
        clock.advanceMs(stepMs);
        // The zeros stand where the configured time goes. A running countdown keeps the deadline
        // set by Start, so passing no length here must not shorten it.
        return loop.OnTick(true, 0, 0, 0, clock, never);
    }
};

TEST(CountdownLoop, OnTimeTicksShowEveryTenthAndFireOnTheTickThatReachesTheDeadline)
{
    struct Case {
        int h, m, s;
        std::string first;
        std::vector<std::string> shown;  // the first ticks' texts
        // Counted from 1 and including the tick that returns CountdownDone: 1 s at 100 ms a tick
        // gives 10, 45 minutes give 27000.
        int firingTick;
        long long lateMs;
    };
    // A shown text is one millisecond below the tenth that is left: after the first tick of a 1 s
    // countdown 900 ms remain and the display reads .899.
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
        ShutdownLoop::Tick t;
        std::string last;
        // At least one tick must run, since a zero length fires on the first. The limit of 30000
        // ends the loop if no tick fires, and lies above the 27000 of the longest case.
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
        // With 100 ms left the last shown text is .099, so 00:00:00.000 does not appear before the
        // firing. A zero length shows nothing and leaves last empty.
        if (c.firingTick > 1)
            EXPECT_EQ(last, "00:00:00.099") << c.first;
    }
}

TEST(CountdownLoop, TicksAFewMillisecondsOffStillShowTheirTenth)
{
    Countdown countdown;
    countdown.start(0, 0, 1);
    EXPECT_EQ(countdown.tick(95).text, "00:00:00.899");   // early
    // 201 ms have passed and 799 are left: the nearest tenth is 800, hence .799. Cutting down to a
    // whole tenth would give .699 here.
    EXPECT_EQ(countdown.tick(106).text, "00:00:00.799");  // late
    // Brings the total to 897 ms. The next tick makes it 997, close enough to 1000 to count as the
    // deadline instead of showing another text.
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
    ShutdownLoop::Tick t = countdown.tick(10000);
    ASSERT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "00:00:49.499");
    EXPECT_EQ(countdown.tick().text, "00:00:49.399");

    int ticks = 0;
    // The assignment in the condition keeps the tick that ends the loop, so its step can be
    // checked afterwards. That tick is not counted in ticks.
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
    // Each gap is the 5 s countdown plus the lateness wanted. The grace is inclusive: exactly
    // GraceMs late still fires, one millisecond more is Missed.
    const Case cases[] = {
        {5000 + 30000, Step::CountdownDone, 30000},
        {5000 + ShutdownLoop::GraceMs, Step::CountdownDone, ShutdownLoop::GraceMs},
        {5000 + ShutdownLoop::GraceMs + 1, Step::Missed, ShutdownLoop::GraceMs + 1},
        {5000 + 3600000, Step::Missed, 3600000},
    };
    for (const Case& c : cases) {
        Countdown countdown;
        countdown.start(0, 0, 5);
        // The computer sleeps through the deadline.
        const ShutdownLoop::Tick t = countdown.tick(c.gapMs);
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
    // An hour back, then two hours ahead, on the wall clock alone. Only the elapsed 200 and then
    // 300 ms count, so 1800 and then 1700 ms are left.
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

TEST(CountdownLoop, PostponingMovesTheDeadlineOnce)
{
    Countdown countdown;
    countdown.start(0, 0, 30);
    countdown.tick();
    const ShutdownLoop::Upcoming next = countdown.loop.Next(true, 0, 0, 0, countdown.clock);
    EXPECT_EQ(next.msLeft, 29900);
    EXPECT_EQ(dateOf(next.moment), "2026-12-15 14:00:30");
    // The ten minutes are added to the moment in next, 14:00:30, not to the present time. After
    // one more tick 629.8 s remain, shown as 10:29.799.
    countdown.loop.Postpone(true, next, 600000);
    EXPECT_EQ(countdown.tick().text, "00:10:29.799");
    EXPECT_EQ(dateOf(countdown.loop.Next(true, 0, 0, 0, countdown.clock).moment), "2026-12-15 14:10:30");
}

// Clock mode, configured for 23:00:00, with ticks every 100 ms unless a
// test lets more time pass.
struct ClockMode {
    FakeClock clock{2026, 12, 15, 22, 59, 58, 0};
    ShutdownLoop loop;
    std::vector<std::string> asked;  // the days the schedule was asked about
    bool scheduled = true;
    int h = 23, m = 0, s = 0;

    std::string start() { return loop.Start(false, h, m, s, clock); }
    ShutdownLoop::Tick tick(long long stepMs = 100)
    {
        clock.advanceMs(stepMs);
        return now();
    }
    ShutdownLoop::Tick now()
    {
        return loop.OnTick(false, h, m, s, clock, [this](const platform::SystemTime& day) {
            // Recorded before the answer is given, so refused moments are listed too.
            asked.push_back(dateOf(day));
            return scheduled;
        });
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
    ShutdownLoop loop;
    EXPECT_EQ(loop.Start(false, 23, 0, 0, FakeClock(2025, 12, 15, 14, 3, 27, 500)), "14:03:27.500");
}

TEST(ClockLoop, FiresOnceInTheConfiguredSecondAndHoldsTheDisplayThrough)
{
    ClockMode loop;
    // 150 ms before the configured second: the first tick lands at 59.950 and the other nine
    // between 00.050 and 00.850, all inside it.
    loop.clock.set(2026, 12, 15, 22, 59, 59, 850);
    loop.start();
    ShutdownLoop::Tick t = loop.now();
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
    // Asked once about 23:00:00. After the firing, the remaining ticks of that second do not ask
    // again.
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
        // A refusal still holds the display for the whole second. The eleventh look, at 23:00:01,
        // shows the time again and reports nothing missed.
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
    // lateMs is counted from the configured moment, not from the start of the gap: 22:59:58 plus 6
    // s is 23:00:04, so 4000.
    const Case cases[] = {
        // Frozen for six seconds across 23:00:00.
        {23, 0, 0, 22, 59, 58, 6000, "2026-12-15 23:00:00", 4000},
        // A gap across midnight asks about the day the moment belonged to.
        {23, 59, 59, 23, 59, 58, 4000, "2026-12-15 23:59:59", 3000},
        {0, 0, 0, 23, 59, 58, 4000, "2026-12-16 00:00:00", 2000},
        // Just within the grace.
        {23, 0, 0, 22, 59, 58, 2000 + ShutdownLoop::GraceMs, "2026-12-15 23:00:00", ShutdownLoop::GraceMs},
    };
    for (const Case& c : cases) {
        ClockMode loop;
        loop.h = c.h, loop.m = c.m, loop.s = c.s;
        loop.clock.set(2026, 12, 15, c.fromH, c.fromM, c.fromS, 0);
        loop.start();
        EXPECT_EQ(loop.now().step, Step::Show);
        const ShutdownLoop::Tick t = loop.tick(c.gapMs);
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
    ShutdownLoop::Tick t = loop.tick(90 * 60000);
    EXPECT_EQ(t.step, Step::Missed);
    EXPECT_EQ(dateOf(t.moment), "2026-12-15 23:00:00");
    EXPECT_EQ(t.lateMs, 30 * 60000);
    EXPECT_EQ(loop.tick().step, Step::Show);

    ClockMode refused;
    refused.scheduled = false;
    refused.clock.set(2026, 12, 15, 22, 0, 0, 0);
    refused.start();
    // On a refused day nothing was due, so the same sleep is passed over without Missed.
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
    // Fires at 23:00:00 and ends at 23:00:01. The jump back then gives 22:00:01, and the hour of
    // ticks crosses 23:00:00 again.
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
    // Start must not forget that today's moment was handled, or the ticks left in the second, from
    // 23:00:00.200 on, would fire it again.
    loop.start();
    EXPECT_EQ(loop.run(900), 0);
}

TEST(ClockLoop, StartPressedAfterTheMomentWaitsForTheNextDay)
{
    ClockMode loop;
    loop.clock.set(2026, 12, 15, 23, 0, 5, 0);
    loop.start();
    EXPECT_EQ(loop.run(3000), 0);
    // Not even asked: a moment that lies before Start is not overdue, although five seconds late
    // would be within the grace.
    EXPECT_TRUE(loop.asked.empty());
    const ShutdownLoop::Upcoming next = loop.loop.Next(false, 23, 0, 0, loop.clock);
    EXPECT_EQ(dateOf(next.moment), "2026-12-16 23:00:00");
    EXPECT_EQ(next.msLeft, 86400000 - 8000);
}

TEST(ClockLoop, APostponedActionFiresOnceWithoutAskingAndTheDayAfterKeepsTheConfiguredTime)
{
    ClockMode loop;
    loop.start();
    loop.now();
    const ShutdownLoop::Upcoming next = loop.loop.Next(false, 23, 0, 0, loop.clock);
    EXPECT_EQ(next.msLeft, 2000);
    // Tied to the one firing in next: 23:00:00 passes quietly, 23:10:00 fires, and the following
    // hour brings no second one.
    loop.loop.Postpone(false, next, 600000);
    EXPECT_EQ(dateOf(loop.loop.Next(false, 23, 0, 0, loop.clock).moment), "2026-12-15 23:10:00");
    EXPECT_EQ(loop.run(3000), 0);
    EXPECT_EQ(loop.run(600000), 1);
    EXPECT_TRUE(loop.asked.empty());
    EXPECT_EQ(loop.run(3600000), 0);
    EXPECT_EQ(dateOf(loop.loop.Next(false, 23, 0, 0, loop.clock).moment), "2026-12-16 23:00:00");
}

TEST(ClockLoop, AnActionCarriedOutEarlyDoesNotFireAtItsMoment)
{
    ClockMode loop;
    loop.start();
    // Next names the firing to cross off, the one at 23:00:00, and the run from 22:59:58 then
    // passes it in silence.
    loop.loop.CarriedOutEarly(false, loop.loop.Next(false, 23, 0, 0, loop.clock));
    EXPECT_EQ(loop.run(3000), 0);
}

TEST(LoopTimeLeft, CountsToTheEndOfTheCountdownOrTheNextConfiguredTime)
{
    ShutdownLoop loop;
    FakeClock clock(2025, 12, 15, 22, 58, 30);
    int minutes = 0, seconds = 0;
    loop.Start(true, 1, 2, 3, clock);
    // The minutes are not cut at 60: one hour and two minutes come back as 62.
    loop.TimeLeft(true, 0, 0, 0, clock, minutes, seconds);
    EXPECT_EQ(minutes, 62);
    EXPECT_EQ(seconds, 3);

    loop.Start(false, 23, 0, 0, clock);
    loop.TimeLeft(false, 23, 0, 0, clock, minutes, seconds);
    EXPECT_EQ(minutes, 1);
    EXPECT_EQ(seconds, 30);
    // Past the time of day, the next one is tomorrow's.
    loop.TimeLeft(false, 1, 0, 0, FakeClock(2025, 12, 15, 23, 0, 0), minutes, seconds);
    EXPECT_EQ(minutes, 120);
    EXPECT_EQ(seconds, 0);
}

}  // namespace
