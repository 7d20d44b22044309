/*
 * Converts real time to the local time of the process's zone, and lets a test run under Central
 * European rules. Each system has its own half. On Linux the guard object switches TZ for the
 * whole process and puts it back at its end, so such objects must be nested, the last made going
 * first. On Windows it changes nothing and leaves a reason in whyNot_ when the system's zone does
 * not fit.
 */
#include "TimeZone.h"

#include "timevalue/CivilCalendar.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdlib>
#include <ctime>
#endif

namespace testing_support {

#ifdef _WIN32

platform::SystemTime localTimeAt(std::int64_t utcMs)
{
    // FILETIME counts 100 ns from 1601.
    const std::uint64_t ticks = static_cast<std::uint64_t>(utcMs + 11644473600000LL) * 10000u;
    // The 64-bit count is split into its low and high halves, as FILETIME holds them. If a
    // conversion below fails, the result is the UTC reading instead of a local one.
    FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION zone{};
    // The rules of the year converted, not this year's. (Wine 8 lacks
    // SystemTimeToTzSpecificLocalTimeEx, which would say the same.)
    if (!FileTimeToSystemTime(&file, &utc) || !GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone)
        || !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local))
        return platform::FromLocalMs(utcMs);
    platform::SystemTime t;
    t.wYear = local.wYear;
    t.wMonth = local.wMonth;
    t.wDayOfWeek = local.wDayOfWeek;
    t.wDay = local.wDay;
    t.wHour = local.wHour;
    t.wMinute = local.wMinute;
    t.wSecond = local.wSecond;
    t.wMilliseconds = local.wMilliseconds;
    return t;
}

CentralEuropeanTime::CentralEuropeanTime()
{
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) {
        whyNot_ = "the system's time zone cannot be read: error " + std::to_string(GetLastError());
        return;
    }
    // UTC = local + bias, in minutes; the transitions are given as the
    // n-th (5 = last) weekday of the month at a local hour.
    const auto lastSundayOf = [](const SYSTEMTIME& d, int month, int hour) {
        return d.wMonth == month && d.wDay == 5 && d.wDayOfWeek == 0 && d.wHour == hour && d.wMinute == 0;
    };
    // Each change is given in the local time in force before it: winter time ends at 2:00, summer
    // time at 3:00. A bias of -60 puts local time an hour ahead of UTC, and the daylight bias adds
    // a second hour.
    const bool central = zone.Bias == -60 && zone.StandardBias == 0 && zone.DaylightBias == -60
        && lastSundayOf(zone.DaylightDate, 3, 2) && lastSundayOf(zone.StandardDate, 10, 3);
    if (!central)
        whyNot_ = "Windows keeps one time zone for the whole system and this test will not change it for every "
                  "other program; it needs Central European time (under Wine: TZ=Europe/Berlin)";
}

// Nothing to put back, since the constructor just looks at the zone.
CentralEuropeanTime::~CentralEuropeanTime() = default;

#else

platform::SystemTime localTimeAt(std::int64_t utcMs)
{
    // Rounded down, not towards zero, so that times before 1970 stay right: -1 ms is second -1
    // plus 999 ms.
    const time_t seconds = static_cast<time_t>(civil::floorDiv(utcMs, 1000));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    platform::SystemTime t;
    // The C library counts years from 1900 and months from 0, so December 2025 arrives as 125 and
    // 11.
    t.wYear = static_cast<std::uint16_t>(parts.tm_year + 1900);
    t.wMonth = static_cast<std::uint16_t>(parts.tm_mon + 1);
    t.wDay = static_cast<std::uint16_t>(parts.tm_mday);
    t.wDayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    t.wHour = static_cast<std::uint16_t>(parts.tm_hour);
    t.wMinute = static_cast<std::uint16_t>(parts.tm_min);
    t.wSecond = static_cast<std::uint16_t>(parts.tm_sec);
    t.wMilliseconds = static_cast<std::uint16_t>(civil::floorMod(utcMs, 1000));
    return t;
}

CentralEuropeanTime::CentralEuropeanTime()
{
    if (const char* old = std::getenv("TZ")) {
        // Kept apart from the text, because a TZ that is set but empty differs from one that is
        // not set.
        hadZone_ = true;
        // Copied before setenv(), which may make the pointer from getenv() invalid.
        oldZone_ = old;
    }
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r() need not look at TZ again by itself, so the new zone is loaded here.
    tzset();
}

CentralEuropeanTime::~CentralEuropeanTime()
{
    if (hadZone_)
        setenv("TZ", oldZone_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

#endif

}  // namespace testing_support
