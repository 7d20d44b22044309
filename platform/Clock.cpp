/*
 * Supplies the current local clock, which a caller can replace, and converts between calendar
 * fields and one running count of milliseconds.
 */
#include "platform/Clock.h"

#include "timevalue/CivilCalendar.h"

namespace platform {

namespace {
constexpr std::int64_t DayMs = 86400000;
// Not owned: a replacement must stay alive until setLocalClock is given another clock, or null to
// return to the system clock.
const Clock* g_override = nullptr;
}

const Clock& localClock()
{
    return g_override ? *g_override : systemClock();
}

std::int64_t LocalMs(const SystemTime& t)
{
    return civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * DayMs
        + ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

SystemTime FromLocalMs(std::int64_t ms)
{
    // Rounding down keeps rest between 0 and DayMs - 1 for negative counts too: -1 gives day -1
    // and 86399999, which is 23:59:59.999.
    const std::int64_t days = civil::floorDiv(ms, DayMs);
    const std::int64_t rest = ms - days * DayMs;
    const civil::Date date = civil::civilFromDays(days);
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(date.year);
    t.wMonth = static_cast<std::uint16_t>(date.month);
    t.wDay = static_cast<std::uint16_t>(date.day);
    t.wDayOfWeek = static_cast<std::uint16_t>(civil::weekdayFromDays(days));
    t.wHour = static_cast<std::uint16_t>(rest / 3600000);
    t.wMinute = static_cast<std::uint16_t>(rest / 60000 % 60);
    t.wSecond = static_cast<std::uint16_t>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(rest % 1000);
    return t;
}

void setLocalClock(const Clock* clock)
{
    g_override = clock;
}

}  // namespace platform
