#pragma once

#include "platform/Clock.h"

namespace fuzz {

// Readers that count from "now" must give the same answer every time an
// input is replayed, so the fuzz targets put the system clock aside.
class FixedClock final : public platform::Clock {
public:
    explicit FixedClock(const platform::SystemTime& time) : time_(time) {}
    platform::SystemTime localTime() const override { return time_; }
    std::int64_t sinceBootMs() const override { return 0; }
    std::int64_t utcMs() const override { return platform::LocalMs(time_); }
    std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const override { return {localMs}; }

private:
    platform::SystemTime time_;
};

// Puts a fixed clock in place for as long as it lives.
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const platform::SystemTime& time) : clock_(time) { platform::setLocalClock(&clock_); }
    ~ScopedFixedClock() { platform::setLocalClock(nullptr); }
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;

private:
    FixedClock clock_;
};

// Ordinary days and the edges of the years a date can hold: a reader that
// adds a day or a year to "now" must cope with there being none.
inline platform::SystemTime fixedDay(unsigned choice)
{
    struct Day {
        std::uint16_t year, month, dayOfWeek, day, hour, minute, second;
    };
    static const Day days[] = {
        {2024, 6, 6, 15, 12, 30, 0},  {2024, 2, 4, 29, 0, 0, 0},      {2023, 12, 0, 31, 23, 59, 59},
        {2025, 1, 3, 1, 6, 5, 4},     {9999, 12, 5, 31, 23, 59, 59},  {100, 1, 5, 1, 0, 0, 0},
    };
    const Day& d = days[choice % (sizeof days / sizeof days[0])];
    platform::SystemTime time;
    time.wYear = d.year;
    time.wMonth = d.month;
    time.wDayOfWeek = d.dayOfWeek;
    time.wDay = d.day;
    time.wHour = d.hour;
    time.wMinute = d.minute;
    time.wSecond = d.second;
    return time;
}

}  // namespace fuzz
