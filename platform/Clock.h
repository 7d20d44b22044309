#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The local date and time broken into parts, laid out like the Windows
// SYSTEMTIME record so that code ported from there reads the same.
struct SystemTime {
    std::uint16_t wYear = 1601;
    std::uint16_t wMonth = 1;      // 1 = January
    std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
    std::uint16_t wDay = 1;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

// Where the program learns the local time. Tests hand in a clock they move
// by hand, so nothing ever waits on the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SystemTime localTime() const = 0;

    // Milliseconds from an arbitrary start that keep counting while the
    // program is stalled and while the computer sleeps, and that no change
    // of the date, time or time zone moves: what a deadline is kept on.
    virtual std::int64_t sinceBootMs() const = 0;

    // Milliseconds since 1970-01-01 00:00 UTC: the real time, which the
    // local time follows and which summer time does not move. How late an
    // action is, is measured on it.
    virtual std::int64_t utcMs() const = 0;

    // The real times (as utcMs counts them) at which a local date and time
    // happens, given as LocalMs counts it, earliest first: two in the hour
    // that repeats when the clocks go back, none in the hour that the
    // change to summer time skips.
    virtual std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const = 0;
};

// A local date and time as milliseconds from 1970-01-01 00:00 of the local
// calendar, blind to summer time: two readings compare and subtract like
// numbers, as far as the wall clock goes.
std::int64_t LocalMs(const SystemTime& t);
SystemTime FromLocalMs(std::int64_t ms);

// The clock of the running system.
const Clock& systemClock();

// The clock that code without a clock of its own reads: the system clock
// unless a test put another in its place.
const Clock& localClock();

// Replaces the clock that localClock() returns; nullptr restores the system
// clock. The clock must outlive its use.
void setLocalClock(const Clock* clock);

}  // namespace platform
