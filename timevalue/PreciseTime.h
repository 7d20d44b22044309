#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct SystemTime;
}

enum class PreciseTimeStatus : std::int32_t { Valid = 0, Invalid = 1, Null = 2 };

// The broken-down form of a tick count.
struct PreciseTimeParts {
    std::int32_t year = 1601;
    std::int32_t month = 1;        // 1..12
    std::int32_t day = 1;          // 1..31
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
    std::int32_t microsecond = 0;
    std::int32_t nanosecond = 0;   // 0..900 in steps of 100
    std::int32_t dayOfYear = 1;    // 1 = 1 January
    std::int32_t dayOfWeek = 2;    // 1 = Sunday
};

// Ticks of 100 ns.
constexpr std::int64_t kTicksPerMicrosecond = 10;
constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerMinute = 600000000;
constexpr std::int64_t kTicksPerHour = 36000000000;
constexpr std::int64_t kTicksPerDay = 864000000000;

// Ticks from 1 January 1601 00:00 to the moment of the parts. Days past the
// end of the month run on into the next (31 February is 3 March, day 0 the
// last day of the month before) and time parts past their range carry.
// False, with `ticks` untouched, for a year outside -29000..29000, a month
// outside 1..12, a negative time part, or a moment beyond the 64-bit count.
bool PartsToTicks(const PreciseTimeParts& parts, std::int64_t& ticks);

// The parts of the absolute value of a tick count, counted from 1 January
// 1601 in the proleptic Gregorian calendar.
PreciseTimeParts TicksToParts(std::int64_t ticks);

// A moment of local wall-clock time to the 100 ns, with no time zone.
class PreciseTime {
public:
    PreciseTime() = default;
    PreciseTime(PreciseTimeStatus status, std::int64_t ticks) : status_(status), ticks_(ticks) {}

    // The local time now, read through the platform clock.
    static PreciseTime Now();

    // Takes the date and time to the millisecond, ignoring the day of week.
    // A record that gives no moment makes the value Invalid and keeps the
    // ticks it had.
    void FromSystemTime(const platform::SystemTime& time);

    // strftime conversions plus "%s" (millisecond, three digits), "%#s"
    // (millisecond), "%u"/"%#u" (microsecond) and "%n"/"%#n" (nanosecond).
    // Empty for a value that is not Valid.
    std::string Format(const char* format) const;

    PreciseTimeStatus GetStatus() const { return status_; }
    void SetStatus(PreciseTimeStatus status) { status_ = status; }
    std::int64_t GetTicks() const { return ticks_; }

    bool operator==(const PreciseTime& other) const { return status_ == other.status_ && ticks_ == other.ticks_; }
    bool operator!=(const PreciseTime& other) const { return !(*this == other); }

private:
    PreciseTimeStatus status_ = PreciseTimeStatus::Valid;
    std::int64_t ticks_ = 0;
};

// A signed length of time to the 100 ns.
class PreciseTimeSpan {
public:
    PreciseTimeSpan() = default;
    PreciseTimeSpan(PreciseTimeStatus status, std::int64_t ticks) : status_(status), ticks_(ticks) {}

    // Parts may be out of their usual range and of mixed sign: 90 minutes is
    // an hour and a half, 1 hour and -30 minutes half an hour. Nanoseconds
    // round half away from zero to the tick. A length beyond the 64-bit
    // count is Invalid with 0 ticks.
    PreciseTimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                    std::int32_t milliseconds, std::int32_t microseconds, std::int32_t nanoseconds);

    void SetSpan(PreciseTimeStatus status, std::int64_t ticks)
    {
        status_ = status;
        ticks_ = ticks;
    }

    PreciseTimeStatus GetStatus() const { return status_; }
    void SetStatus(PreciseTimeStatus status) { status_ = status; }
    std::int64_t GetTicks() const { return ticks_; }

    // Each part truncates toward zero, so a negative span has parts that are
    // zero or negative.
    int GetDays() const;
    int GetMilliseconds() const;
    int GetMicroseconds() const;
    int GetNanoseconds() const;

    // strftime conversions on the length within its day ("%H", "%M", "%S"),
    // plus "%D"/"%#D" (whole days), "%s" (millisecond, three digits), "%#s",
    // "%u"/"%#u" (microsecond) and "%n"/"%#n" (nanosecond). A negative span
    // shows as its length, with no sign. Empty for a span that is not Valid
    // and for a missing format.
    std::string Format(const char* format) const;

    // Null if either side is Null, else Invalid if either is, else the plain
    // difference; a difference beyond the 64-bit count is Invalid.
    PreciseTimeSpan operator-(const PreciseTimeSpan& other) const;

    bool operator==(const PreciseTimeSpan& other) const
    {
        return status_ == other.status_ && ticks_ == other.ticks_;
    }
    bool operator!=(const PreciseTimeSpan& other) const { return !(*this == other); }
    // By length alone; the status is not looked at.
    bool operator<(const PreciseTimeSpan& other) const { return ticks_ < other.ticks_; }

private:
    PreciseTimeStatus status_ = PreciseTimeStatus::Valid;
    std::int64_t ticks_ = 0;
};
