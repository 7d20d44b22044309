/*
 * Checks the fake clock's calendar arithmetic, the scoped replacement of the clock that
 * localClock() hands out, and the parsing of the text that shortens the program's time limits. The
 * replacement lasts only as long as its scope, and the limits are computed afresh from the text
 * passed in, so no test here depends on another having run.
 */
#include "platform/TimeLimits.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using testing_support::FakeClock;

TEST(FakeClock, WorksOutTheWeekdayAndCrossesMonthAndYearEnds)
{
    // 2024 is a leap year, so 100 ms after 23:59:59.900 on 28 February is the 29th, not 1 March.
    FakeClock clock(2024, 2, 28, 23, 59, 59, 900);
    EXPECT_EQ(clock.localTime().wDayOfWeek, 3);  // Wednesday
    clock.advanceMs(100);
    EXPECT_EQ(clock.localTime().wDay, 29);
    EXPECT_EQ(clock.localTime().wHour, 0);
    EXPECT_EQ(clock.localTime().wDayOfWeek, 4);
    clock.set(2025, 12, 31, 23, 59, 59, 999);
    clock.advanceMs(1);
    EXPECT_EQ(clock.localTime().wYear, 2026);
    EXPECT_EQ(clock.localTime().wMonth, 1);
    EXPECT_EQ(clock.localTime().wDay, 1);
    EXPECT_EQ(clock.localTime().wDayOfWeek, 4);  // 1 January 2026 is a Thursday
}

TEST(LocalClock, TestsCanPutAClockInPlaceOfTheSystemOne)
{
    FakeClock clock(2026, 12, 15, 5, 6, 7);
    {
        testing_support::ScopedLocalClock use(clock);
        EXPECT_EQ(platform::localClock().localTime().wMinute, 6);
    }
    // Compares addresses, not times: a replacement left in place would dangle once this test's
    // clock is destroyed.
    EXPECT_EQ(&platform::localClock(), &platform::systemClock());
}

// A test of the real program may shorten the limits a person waits for,
// never lengthen or remove them; anything else leaves the usual ones.
TEST(TimeLimits, OnlyShortenWhatTheProgramWaitsFor)
{
    using platform::TimeLimits;
    const TimeLimits usual = TimeLimits::From(nullptr);
    EXPECT_EQ(usual.lateMs, 60000);
    EXPECT_EQ(usual.answerMs, 30000);
    EXPECT_EQ(usual.startingMs, 15000);
    EXPECT_EQ(usual.AnswerMarginMs(), 5000);
    EXPECT_EQ(usual.minuteMs, 60000);
    EXPECT_EQ(usual.heldMs, 5000);

    // The text counts in seconds, the fields in milliseconds.
    const TimeLimits shortened = TimeLimits::From("late=5,answer=6,starting=2,minute=12,held=1");
    EXPECT_EQ(shortened.lateMs, 5000);
    EXPECT_EQ(shortened.answerMs, 6000);
    EXPECT_EQ(shortened.startingMs, 2000);
    // The margin has no key of its own but shrinks too: a sixth of answerMs both times.
    EXPECT_EQ(shortened.AnswerMarginMs(), 1000);
    EXPECT_EQ(shortened.minuteMs, 12000);
    EXPECT_EQ(shortened.heldMs, 1000);

    // The usual value is the ceiling, so held=6 is refused against 5000 ms.
    for (const char* odd : {"late=0", "late=61", "late=-5", "late=5s", "late=", "late", "answer=99999999999",
                            "minute=0", "minute=61", "minute=1.5", "held=6", "early=5", ""}) {
        const TimeLimits read = TimeLimits::From(odd);
        EXPECT_EQ(read.lateMs, usual.lateMs) << odd;
        EXPECT_EQ(read.answerMs, usual.answerMs) << odd;
        EXPECT_EQ(read.startingMs, usual.startingMs) << odd;
        EXPECT_EQ(read.minuteMs, usual.minuteMs) << odd;
        EXPECT_EQ(read.heldMs, usual.heldMs) << odd;
    }
    EXPECT_EQ(TimeLimits::From("answer=6,late=x").answerMs, 6000) << "each on its own";
}

