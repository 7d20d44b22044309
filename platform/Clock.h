#pragma once

#include <cstdint>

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
};

// The clock of the running system.
const Clock& systemClock();

// The clock that code without a clock of its own reads: the system clock
// unless a test put another in its place.
const Clock& localClock();

// Replaces the clock that localClock() returns; nullptr restores the system
// clock. The clock must outlive its use.
void setLocalClock(const Clock* clock);

}  // namespace platform
