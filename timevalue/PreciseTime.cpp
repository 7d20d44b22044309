#include "timevalue/PreciseTime.h"

#include "platform/Clock.h"
#include "timevalue/CivilCalendar.h"
#include "timevalue/TmFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinTicks = std::numeric_limits<std::int64_t>::min();

// Adds count x unit (unit > 0) to a running total; false where the sum would
// leave the 64-bit range.
bool addScaled(std::int64_t& total, std::int64_t count, std::int64_t unit)
{
    if (count > kMaxTicks / unit || count < kMinTicks / unit)
        return false;
    const std::int64_t value = count * unit;
    if ((value > 0 && total > kMaxTicks - value) || (value < 0 && total < kMinTicks - value))
        return false;
    total += value;
    return true;
}

// 1 January 1601 on the day-number scale of PartsToTicks.
constexpr std::int64_t kDayNumberOf1601 = 584754;

const std::int64_t kCivilDayOf1601 = civil::daysFromCivil(1601, 1, 1);

std::string number(const char* format, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Placeholder {
    const char* code;  // what follows the per-cent sign
    std::string text;
};

// Puts the numbers in place of the sub-second placeholders and leaves every
// other conversion, and an escaped "%%", for strftime.
template <std::size_t N>
std::string replacePlaceholders(const char* format, const Placeholder (&placeholders)[N])
{
    std::string out;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += "%%";
            p += 2;
            continue;
        }
        bool replaced = false;
        for (const Placeholder& placeholder : placeholders) {
            const std::size_t length = std::char_traits<char>::length(placeholder.code);
            // strncmp stops at the end of the format, where a trailing '%'
            // leaves fewer characters than the placeholder has.
            if (std::strncmp(p + 1, placeholder.code, length) == 0) {
                out += placeholder.text;
                p += 1 + length;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += *p++;
    }
    return out;
}

std::tm calendarRecord(const PreciseTimeParts& parts, int firstYear)
{
    return ::calendarRecord(parts.year, firstYear, parts.month, parts.day, parts.hour, parts.minute, parts.second,
                            parts.dayOfWeek, parts.dayOfYear);
}

}  // namespace

bool PartsToTicks(const PreciseTimeParts& parts, std::int64_t& ticks)
{
    if (parts.year > 29000 || parts.year < -29000 || parts.month < 1 || parts.month > 12)
        return false;
    // The carries below assume time parts that are not negative, as a system
    // time record's always are; a negative one would carry nonsense.
    if (parts.hour < 0 || parts.minute < 0 || parts.second < 0 || parts.millisecond < 0 || parts.microsecond < 0
        || parts.nanosecond < 0)
        return false;

    std::int64_t hundreds = (static_cast<std::int64_t>(parts.nanosecond) + 50) / 100;
    std::int64_t microsecond = parts.microsecond + hundreds / 10;
    hundreds %= 10;
    std::int64_t millisecond = parts.millisecond + microsecond / 1000;
    microsecond %= 1000;
    std::int64_t second = parts.second + millisecond / 1000;
    millisecond %= 1000;
    std::int64_t minute = parts.minute + second / 60;
    second %= 60;
    std::int64_t hour = parts.hour + minute / 60;
    minute %= 60;
    const std::int64_t day = parts.day + hour / 24;
    hour %= 24;

    static const int daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const std::int64_t year = parts.year;
    std::int64_t dayNumber = 365 * year + year / 4 - year / 100 + year / 400 + daysBeforeMonth[parts.month - 1] + day;
    if (civil::isLeapYear(year) && parts.month <= 2)
        --dayNumber;

    // The parts are 32-bit, so the seconds cannot overflow; the ticks can,
    // for years near -29000, which lie before the start of the 64-bit count.
    const std::int64_t seconds = (dayNumber - kDayNumberOf1601) * 86400 + hour * 3600 + minute * 60 + second;
    std::int64_t result = millisecond * kTicksPerMillisecond + microsecond * kTicksPerMicrosecond + hundreds;
    if (!addScaled(result, seconds, kTicksPerSecond))
        return false;
    ticks = result;
    return true;
}

PreciseTimeParts TicksToParts(std::int64_t ticks)
{
    // Through unsigned so that the most negative count has a magnitude too.
    const std::uint64_t magnitude
        = ticks < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const std::uint64_t sub = magnitude % kTicksPerSecond;
    const std::uint64_t seconds = magnitude / kTicksPerSecond;
    const std::uint64_t timeOfDay = seconds % 86400;
    const auto days = static_cast<std::int64_t>(seconds / 86400);

    PreciseTimeParts parts;
    parts.dayOfWeek = static_cast<std::int32_t>((days + 584753) % 7 + 1);
    const civil::Date date = civil::civilFromDays(kCivilDayOf1601 + days);
    parts.year = static_cast<std::int32_t>(date.year);
    parts.month = date.month;
    parts.day = date.day;
    parts.dayOfYear = static_cast<std::int32_t>(kCivilDayOf1601 + days - civil::daysFromCivil(date.year, 1, 1) + 1);
    parts.hour = static_cast<std::int32_t>(timeOfDay / 3600);
    parts.minute = static_cast<std::int32_t>(timeOfDay / 60 % 60);
    parts.second = static_cast<std::int32_t>(timeOfDay % 60);
    parts.millisecond = static_cast<std::int32_t>(sub / 10000);
    parts.microsecond = static_cast<std::int32_t>(sub / 10 % 1000);
    parts.nanosecond = static_cast<std::int32_t>(sub % 10 * 100);
    return parts;
}

// ---------------------------------------------------------------------------
// PreciseTime

PreciseTime PreciseTime::Now()
{
    PreciseTime now;
    now.FromSystemTime(platform::localClock().localTime());
    return now;
}

void PreciseTime::FromSystemTime(const platform::SystemTime& time)
{
    PreciseTimeParts parts;
    parts.year = time.wYear;
    parts.month = time.wMonth;
    parts.day = time.wDay;
    parts.hour = time.wHour;
    parts.minute = time.wMinute;
    parts.second = time.wSecond;
    parts.millisecond = time.wMilliseconds;
    parts.microsecond = 0;
    parts.nanosecond = 0;
    std::int64_t ticks = 0;
    if (PartsToTicks(parts, ticks)) {
        ticks_ = ticks;
        status_ = PreciseTimeStatus::Valid;
    } else {
        status_ = PreciseTimeStatus::Invalid;
    }
}

std::string PreciseTime::Format(const char* format) const
{
    // An Invalid moment has no text of its own to show.
    if (format == nullptr || status_ != PreciseTimeStatus::Valid)
        return {};
    const PreciseTimeParts parts = TicksToParts(ticks_);
    // Milliseconds always take three digits: 14:03:27.5 would read as half a
    // second past, not five milliseconds.
    const Placeholder placeholders[] = {
        {"s", number("%03d", parts.millisecond)}, {"#s", number("%d", parts.millisecond)},
        {"u", number("%03d", parts.microsecond)}, {"#u", number("%d", parts.microsecond)},
        {"n", number("%03d", parts.nanosecond)},  {"#n", number("%d", parts.nanosecond)},
    };
    return formatCalendarRecord(replacePlaceholders(format, placeholders), calendarRecord(parts, 1900));
}

// ---------------------------------------------------------------------------
// PreciseTimeSpan

PreciseTimeSpan::PreciseTimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds,
                                 std::int32_t milliseconds, std::int32_t microseconds, std::int32_t nanoseconds)
{
    const std::int64_t ns = nanoseconds;
    const std::int64_t hundreds = ns >= 0 ? (ns + 50) / 100 : (ns - 50) / 100;
    std::int64_t total = hundreds;
    const bool fits = addScaled(total, days, kTicksPerDay) && addScaled(total, hours, kTicksPerHour)
        && addScaled(total, minutes, kTicksPerMinute) && addScaled(total, seconds, kTicksPerSecond)
        && addScaled(total, milliseconds, kTicksPerMillisecond) && addScaled(total, microseconds, kTicksPerMicrosecond);
    if (fits) {
        ticks_ = total;
    } else {
        // Some 29,000 years: no count of 64 bits holds it.
        status_ = PreciseTimeStatus::Invalid;
        ticks_ = 0;
    }
}

int PreciseTimeSpan::GetDays() const
{
    return static_cast<int>(ticks_ / kTicksPerDay);
}

int PreciseTimeSpan::GetMilliseconds() const
{
    return static_cast<int>(ticks_ % kTicksPerSecond / kTicksPerMillisecond);
}

int PreciseTimeSpan::GetMicroseconds() const
{
    return static_cast<int>(ticks_ % kTicksPerMillisecond / kTicksPerMicrosecond);
}

int PreciseTimeSpan::GetNanoseconds() const
{
    return static_cast<int>(ticks_ % kTicksPerMicrosecond * 100);
}

std::string PreciseTimeSpan::Format(const char* format) const
{
    if (format == nullptr || status_ != PreciseTimeStatus::Valid)
        return {};
    const PreciseTimeParts parts = TicksToParts(ticks_);
    const Placeholder placeholders[] = {
        {"D", number("%d", std::abs(GetDays()))},
        {"#D", number("%d", std::abs(GetDays()))},
        {"s", number("%03d", std::abs(GetMilliseconds()))},
        {"#s", number("%d", std::abs(GetMilliseconds()))},
        {"u", number("%03d", std::abs(GetMicroseconds()))},
        {"#u", number("%d", std::abs(GetMicroseconds()))},
        {"n", number("%03d", std::abs(GetNanoseconds()))},
        {"#n", number("%d", std::abs(GetNanoseconds()))},
    };
    // Counting the record's year from 1601 puts a span of under a day on
    // 1 January of year 0, so "%H", "%M" and "%S" read as its time of day.
    return formatCalendarRecord(replacePlaceholders(format, placeholders), calendarRecord(parts, 1601));
}

PreciseTimeSpan PreciseTimeSpan::operator-(const PreciseTimeSpan& other) const
{
    if (status_ == PreciseTimeStatus::Null || other.status_ == PreciseTimeStatus::Null)
        return PreciseTimeSpan(PreciseTimeStatus::Null, 0);
    if (status_ == PreciseTimeStatus::Invalid || other.status_ == PreciseTimeStatus::Invalid)
        return PreciseTimeSpan(PreciseTimeStatus::Invalid, 0);
    // The most negative count has no negation to add, so take it in two steps.
    std::int64_t difference = ticks_;
    const bool fits = other.ticks_ == kMinTicks
        ? addScaled(difference, kMaxTicks, 1) && addScaled(difference, 1, 1)
        : addScaled(difference, -other.ticks_, 1);
    if (!fits)
        return PreciseTimeSpan(PreciseTimeStatus::Invalid, 0);
    return PreciseTimeSpan(PreciseTimeStatus::Valid, difference);
}
