#pragma once

#include "platform/Clock.h"

namespace testing_support {

// A clock that stands still until a test moves it.
//
// It keeps the real time and the time since boot; the local time follows
// from the real time through a time zone. The zone is UTC unless the test
// asks for the process's own (see TimeZone.h), which brings summer time
// with it.
class FakeClock final : public platform::Clock {
public:
    FakeClock() = default;
    FakeClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
    {
        set(year, month, day, hour, minute, second, ms);
    }

    platform::SystemTime localTime() const override;
    std::int64_t sinceBootMs() const override { return bootMs_; }
    std::int64_t utcMs() const override { return utcMs_; }
    std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const override;

    // From now on the local time follows the process's zone (TZ on Linux,
    // the system's on Windows); the local time stays what it was.
    void useProcessZone();

    // Sets the date and time as a user or a time zone change would: the
    // time since boot stays where it is. The day of week is worked out
    // from the date. A local time that does not exist lands on the real
    // time just after the gap.
    void set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);

    // Lets a number of milliseconds pass, across days, months and years as
    // needed: the local time and the time since boot move together, as
    // through a stall or a sleep.
    void advanceMs(long long ms);
    void advanceDays(int days) { advanceMs(days * 86400000LL); }

    // Moves only the real and local time, forward or back, as setting the
    // clock does.
    void jumpMs(long long ms);

private:
    std::int64_t utcMs_ = 0;
    std::int64_t bootMs_ = 5000000;
    bool processZone_ = false;
};

// Puts a clock in place of the system clock for as long as it lives.
class ScopedLocalClock {
public:
    explicit ScopedLocalClock(const platform::Clock& clock) { platform::setLocalClock(&clock); }
    ~ScopedLocalClock() { platform::setLocalClock(nullptr); }
    ScopedLocalClock(const ScopedLocalClock&) = delete;
    ScopedLocalClock& operator=(const ScopedLocalClock&) = delete;
};

}  // namespace testing_support
