#include "platform/Clock.h"

#include <windows.h>

namespace platform {

namespace {

class WindowsClock final : public Clock {
public:
    SystemTime localTime() const override
    {
        SYSTEMTIME st;
        GetLocalTime(&st);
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
        return ticks / 10000 - 11644473600000LL;
    }

    std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const override
    {
        const SystemTime wanted = FromLocalMs(localMs);
        SYSTEMTIME local{};
        local.wYear = wanted.wYear;
        local.wMonth = wanted.wMonth;
        local.wDay = wanted.wDay;
        local.wHour = wanted.wHour;
        local.wMinute = wanted.wMinute;
        local.wSecond = wanted.wSecond;
        local.wMilliseconds = wanted.wMilliseconds;
        SYSTEMTIME utc{};
        if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc))
            return {};
        // A local time in the skipped hour converts to some real time that
        // reads back as another local time.
        SYSTEMTIME back{};
        if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &back) || back.wHour != local.wHour
            || back.wMinute != local.wMinute || back.wDay != local.wDay)
            return {};
        FILETIME ft;
        if (!SystemTimeToFileTime(&utc, &ft))
            return {};
        const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        // Windows settles a repeated local time on one of its two real
        // times; the loop's memory of handled moments covers the other.
        return {ticks / 10000 - 11644473600000LL};
    }
};

}  // namespace

const Clock& systemClock()
{
    static const WindowsClock clock;
    return clock;
}

}  // namespace platform
