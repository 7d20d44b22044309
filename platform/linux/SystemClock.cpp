#include "platform/Clock.h"

#include <algorithm>
#include <ctime>
#include <sys/time.h>

namespace platform {

namespace {

class LinuxClock final : public Clock {
public:
    SystemTime localTime() const override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm parts{};
        localtime_r(&now.tv_sec, &parts);
        SystemTime t;
        t.wYear = static_cast<std::uint16_t>(parts.tm_year + 1900);
        t.wMonth = static_cast<std::uint16_t>(parts.tm_mon + 1);
        t.wDayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
        t.wDay = static_cast<std::uint16_t>(parts.tm_mday);
        t.wHour = static_cast<std::uint16_t>(parts.tm_hour);
        t.wMinute = static_cast<std::uint16_t>(parts.tm_min);
        // A leap second shows as 60 here; the program's times stop at 59.
        t.wSecond = static_cast<std::uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
        t.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
        return t;
    }

    std::int64_t sinceBootMs() const override
    {
        // CLOCK_MONOTONIC stops while the computer sleeps; a countdown must
        // not grow longer by the length of a suspend.
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    std::int64_t utcMs() const override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    std::vector<std::int64_t> utcTimesOf(std::int64_t localMs) const override
    {
        const SystemTime wanted = FromLocalMs(localMs);
        std::vector<std::int64_t> times;
        // mktime settles a time in the repeated hour by the summer-time flag
        // it is given, and moves one in the skipped hour; trying both flags
        // and keeping what reads back unchanged finds every real time.
        for (int dst : {0, 1}) {
            std::tm parts{};
            parts.tm_year = wanted.wYear - 1900;
            parts.tm_mon = wanted.wMonth - 1;
            parts.tm_mday = wanted.wDay;
            parts.tm_hour = wanted.wHour;
            parts.tm_min = wanted.wMinute;
            parts.tm_sec = wanted.wSecond;
            parts.tm_isdst = dst;
            const time_t seconds = mktime(&parts);
            if (seconds == static_cast<time_t>(-1))
                continue;
            std::tm back{};
            localtime_r(&seconds, &back);
            if (back.tm_year != parts.tm_year || back.tm_mon != wanted.wMonth - 1 || back.tm_mday != wanted.wDay
                || back.tm_hour != wanted.wHour || back.tm_min != wanted.wMinute || back.tm_sec != wanted.wSecond)
                continue;
            const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000 + wanted.wMilliseconds;
            if (times.empty() || times.front() != ms)
                times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        return times;
    }
};

}  // namespace

const Clock& systemClock()
{
    static const LinuxClock clock;
    return clock;
}

}  // namespace platform
