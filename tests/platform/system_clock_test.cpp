// The running system's clock, read for real. Nothing here waits on it: two
// readings in a row are compared, and the summer-time cases convert fixed
// dates.
#include "platform/Clock.h"

#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::SystemTime;

std::int64_t utcAt(int year, int month, int day, int hour, int minute, int second = 0)
{
    // LocalMs reads a record of UTC parts as milliseconds since 1970 UTC.
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    return platform::LocalMs(t);
}

TEST(SystemClock, TimeSinceBootNeverGoesBack)
{
    const platform::Clock& clock = platform::systemClock();
    const std::int64_t first = clock.sinceBootMs();
    const std::int64_t second = clock.sinceBootMs();
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first);
}

// The local time is the real time seen through the zone: converting it back
// lands between the real times read just before and just after it.
TEST(SystemClock, TheLocalTimeIsTheRealTimeThroughTheTimeZone)
{
    const platform::Clock& clock = platform::systemClock();
    const std::int64_t before = clock.utcMs();
    const SystemTime local = clock.localTime();
    const std::int64_t after = clock.utcMs();

    EXPECT_GT(before, utcAt(2020, 1, 1, 0, 0));
    EXPECT_EQ(local.wDayOfWeek, platform::FromLocalMs(platform::LocalMs(local)).wDayOfWeek);
    const std::vector<std::int64_t> times = clock.utcTimesOf(platform::LocalMs(local));
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](std::int64_t t) { return t >= before && t <= after; }))
        << "between " << before << " and " << after << ", " << times.size() << " real times";
}

TEST(SystemClock, ALocalTimeHasNoRealTimeInTheSkippedHourAndTwoInTheRepeatedOne)
{
    testing_support::CentralEuropeanTime berlin;
    if (!berlin.inEffect())
        GTEST_SKIP() << berlin.whyNot();
    struct Case {
        const char* what;
        SystemTime local;
        std::vector<std::int64_t> utc;
    };
    const auto local = [](int year, int month, int day, int hour, int minute, int second = 0) {
        return platform::FromLocalMs(utcAt(year, month, day, hour, minute, second));
    };
    const Case cases[] = {
        {"winter", local(2026, 1, 15, 12, 0), {utcAt(2026, 1, 15, 11, 0)}},
        {"summer", local(2026, 7, 1, 12, 0), {utcAt(2026, 7, 1, 10, 0)}},
        {"the last second before the clocks go forward", local(2026, 3, 29, 1, 59, 59),
         {utcAt(2026, 3, 29, 0, 59, 59)}},
        {"skipped", local(2026, 3, 29, 2, 30), {}},
        {"the first second after the gap", local(2026, 3, 29, 3, 0), {utcAt(2026, 3, 29, 1, 0)}},
        {"repeated", local(2026, 10, 25, 2, 30), {utcAt(2026, 10, 25, 0, 30), utcAt(2026, 10, 25, 1, 30)}},
        {"after the repeated hour", local(2026, 10, 25, 3, 0), {utcAt(2026, 10, 25, 2, 0)}},
        {"skipped in another year", local(2027, 3, 28, 2, 30), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::systemClock().utcTimesOf(platform::LocalMs(c.local)), c.utc);
    }
}

}  // namespace
