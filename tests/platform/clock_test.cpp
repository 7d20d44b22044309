/*
 * Checks a settable clock's calendar arithmetic across midnight, a leap day and a year end, and
 * that a scoped replacement of the local clock ends with its block.
 */
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using testing_support::FakeClock;

TEST(FakeClock, WorksOutTheWeekdayAndCrossesMonthAndYearEnds)
{
    FakeClock clock(2024, 2, 28, 23, 59, 59, 900);
    EXPECT_EQ(clock.localTime().wDayOfWeek, 3);  // Wednesday
    // 900 + 100 ms completes the last second exactly; 2024 is a leap year, so 29 February follows,
    // not 1 March.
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
    // Compares addresses, because matching times would not prove which clock is in place.
    EXPECT_EQ(&platform::localClock(), &platform::systemClock());
}
