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
};

}  // namespace

const Clock& systemClock()
{
    static const WindowsClock clock;
    return clock;
}

}  // namespace platform
