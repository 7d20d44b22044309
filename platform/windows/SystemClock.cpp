#include "platform/Clock.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

class WindowsClock final : public Clock {
public:
    SystemTime localTime() const override
    {
        SYSTEMTIME st;
        GetLocalTime(&st);
        return fromSystemTime(st);
    }

    std::int64_t sinceBootMs() const override
    {
        // Counts on while the computer sleeps, unlike the unbiased
        // interrupt time.
        return static_cast<std::int64_t>(GetTickCount64());
    }

    std::int64_t utcMs() const override
    {
        FILETIME ft;
        GetSystemTimeAsFileTime(&ft);
        const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        // FILETIME counts 100 ns from 1601.
        return ticks / 10000 - FileTimeEpochMs;
    }

    std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const override
    {
        const SystemTime wanted = FromLocalMs(localMs);
        // The rules of the year asked about: a zone's summer time can move
        // from one year to the next.
        TIME_ZONE_INFORMATION zone{};
        if (!GetTimeZoneInformationForYear(wanted.wYear, nullptr, &zone)
            && GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID)
            return {};
        // UTC = local + bias. A local time has one real time for each bias
        // the zone uses, and each counts only where it reads back as that
        // local time: both in the hour that repeats when the clocks go back,
        // neither in the hour that summer time skips. (Windows' own
        // TzSpecificLocalTimeToSystemTime settles a repeated hour on one of
        // its two real times.)
        std::vector<std::int64_t> times;
        for (const LONG extra : {zone.StandardBias, zone.DaylightBias}) {
            const std::int64_t utc = localMs + (zone.Bias + extra) * 60000LL;
            SYSTEMTIME real{};
            SYSTEMTIME back{};
            if (!toSystemTime(utc, real) || !SystemTimeToTzSpecificLocalTime(&zone, &real, &back))
                continue;
            if (LocalMs(fromSystemTime(back)) == localMs
                && std::find(times.begin(), times.end(), utc) == times.end())
                times.push_back(utc);
        }
        std::sort(times.begin(), times.end());
        return times;
    }

private:
    static constexpr std::int64_t FileTimeEpochMs = 11644473600000LL;  // 1601 to 1970

    static SystemTime fromSystemTime(const SYSTEMTIME& st)
    {
        SystemTime t;
        t.wYear = st.wYear;
        t.wMonth = st.wMonth;
        t.wDayOfWeek = st.wDayOfWeek;
        t.wDay = st.wDay;
        t.wHour = st.wHour;
        t.wMinute = st.wMinute;
        t.wSecond = st.wSecond;
        t.wMilliseconds = st.wMilliseconds;
        return t;
    }

    static bool toSystemTime(std::int64_t utcMs, SYSTEMTIME& st)
    {
        if (utcMs < -FileTimeEpochMs)
            return false;
        // FILETIME counts 100 ns from 1601.
        const std::uint64_t ticks = static_cast<std::uint64_t>(utcMs + FileTimeEpochMs) * 10000u;
        const FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        return FileTimeToSystemTime(&ft, &st);
    }
};

}  // namespace

const Clock& systemClock()
{
    static const WindowsClock clock;
    return clock;
}

}  // namespace platform
