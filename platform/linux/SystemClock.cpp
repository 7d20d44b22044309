#include "platform/Clock.h"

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
};

}  // namespace

const Clock& systemClock()
{
    static const LinuxClock clock;
    return clock;
}

}  // namespace platform
