#include "app/ShutdownLoop.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::FakeClock;
using Step = ShutdownLoop::Step;

namespace {

const auto never = [] { return false; };

TEST(CountdownLoop, ZeroFiresOnTheFirstTick)
{
    ShutdownLoop loop;
    EXPECT_EQ(loop.Start(true, 0, 0, 0, {}), "00:00:00.000");
    EXPECT_EQ(loop.OnTick(true, 0, 0, 0, {}, never).step, Step::CountdownDone);
}

TEST(CountdownLoop, OneSecondShowsNineValuesAndFiresOnTheTenthTick)
{
    ShutdownLoop loop;
    EXPECT_EQ(loop.Start(true, 0, 0, 1, {}), "00:00:01.000");
    std::vector<std::string> shown;
    for (int tick = 1; tick <= 9; ++tick) {
        const ShutdownLoop::Tick t = loop.OnTick(true, 0, 0, 0, {}, never);
        ASSERT_EQ(t.step, Step::Show) << tick;
        shown.push_back(t.text);
    }
    EXPECT_EQ(shown.front(), "00:00:00.899");
    EXPECT_EQ(shown[1], "00:00:00.799");
    EXPECT_EQ(shown.back(), "00:00:00.099");
    EXPECT_EQ(loop.OnTick(true, 0, 0, 0, {}, never).step, Step::CountdownDone);
}

TEST(CountdownLoop, FortyFiveMinutesCountsDownByTicksAcrossSeconds)
{
    ShutdownLoop loop;
    EXPECT_EQ(loop.Start(true, 0, 45, 0, {}), "00:45:00.000");
    std::vector<std::string> shown;
    for (int tick = 0; tick < 11; ++tick)
        shown.push_back(loop.OnTick(true, 0, 0, 0, {}, never).text);
    EXPECT_EQ(shown[0], "00:44:59.899");
    EXPECT_EQ(shown[8], "00:44:59.099");
    EXPECT_EQ(shown[9], "00:44:58.999");
    EXPECT_EQ(shown[10], "00:44:58.899");
}

TEST(CountdownLoop, StartAgainCountsFromTheFullLength)
{
    ShutdownLoop loop;
    loop.Start(true, 0, 0, 5, {});
    for (int tick = 0; tick < 20; ++tick)
        loop.OnTick(true, 0, 0, 0, {}, never);
    EXPECT_EQ(loop.Start(true, 0, 0, 5, {}), "00:00:05.000");
    EXPECT_EQ(loop.OnTick(true, 0, 0, 0, {}, never).text, "00:00:04.899");
}

TEST(ClockLoop, StartShowsTheTimeOfDay)
{
    ShutdownLoop loop;
    EXPECT_EQ(loop.Start(false, 23, 0, 0, FakeClock(2025, 12, 15, 14, 3, 27, 500).localTime()), "14:03:27.500");
}

TEST(ClockLoop, FiresOnceInTheConfiguredSecondOfAScheduledDay)
{
    FakeClock clock(2025, 12, 15, 22, 59, 59, 850);
    ShutdownLoop loop;
    loop.Start(false, 23, 0, 0, clock.localTime());
    int asked = 0;
    const auto scheduled = [&] { ++asked; return true; };

    ShutdownLoop::Tick t = loop.OnTick(false, 23, 0, 0, clock.localTime(), scheduled);
    EXPECT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "22:59:59.850");

    int fired = 0;
    for (int tick = 0; tick < 10; ++tick) {
        clock.advanceMs(100);
        t = loop.OnTick(false, 23, 0, 0, clock.localTime(), scheduled);
        if (clock.localTime().wSecond == 0) {
            // The display stands still for the whole second.
            EXPECT_NE(t.step, Step::Show);
            fired += t.step == Step::Fire;
        }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(asked, 1);

    clock.set(2025, 12, 15, 23, 0, 1, 50);
    t = loop.OnTick(false, 23, 0, 0, clock.localTime(), scheduled);
    EXPECT_EQ(t.step, Step::Show);
    EXPECT_EQ(t.text, "23:00:01.050");

    // The next day the loop fires again.
    clock.set(2025, 12, 16, 23, 0, 0, 0);
    EXPECT_EQ(loop.OnTick(false, 23, 0, 0, clock.localTime(), scheduled).step, Step::Fire);
}

TEST(ClockLoop, ADayTheScheduleRefusesLetsTheMomentPass)
{
    FakeClock clock(2025, 12, 15, 23, 0, 0, 0);
    ShutdownLoop loop;
    loop.Start(false, 23, 0, 0, clock.localTime());
    int asked = 0;
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(loop.OnTick(false, 23, 0, 0, clock.localTime(), [&] { ++asked; return false; }).step, Step::Hold);
        clock.advanceMs(100);
    }
    // Asked on every tick of the second, since the answer may change.
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(loop.OnTick(false, 23, 0, 0, clock.localTime(), never).step, Step::Show);
}

TEST(LoopTimeLeft, CountsToTheEndOfTheCountdownOrTheNextConfiguredTime)
{
    ShutdownLoop loop;
    int minutes = 0, seconds = 0;
    loop.Start(true, 1, 2, 3, {});
    loop.TimeLeft(true, 0, 0, 0, {}, minutes, seconds);
    EXPECT_EQ(minutes, 62);
    EXPECT_EQ(seconds, 3);

    loop.TimeLeft(false, 23, 0, 0, FakeClock(2025, 12, 15, 22, 58, 30).localTime(), minutes, seconds);
    EXPECT_EQ(minutes, 1);
    EXPECT_EQ(seconds, 30);
    // Past the time of day, the next one is tomorrow's.
    loop.TimeLeft(false, 1, 0, 0, FakeClock(2025, 12, 15, 23, 0, 0).localTime(), minutes, seconds);
    EXPECT_EQ(minutes, 120);
    EXPECT_EQ(seconds, 0);
}

}  // namespace
