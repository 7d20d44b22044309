#include "FakeClock.h"

#include <cstdint>

namespace testing_support {

namespace {

// Days since 1970-01-01 of a civil date, and back (Howard Hinnant's method).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

void FakeClock::set(int year, int month, int day, int hour, int minute, int second, int ms)
{
    const long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    now_.wYear = static_cast<std::uint16_t>(year);
    now_.wMonth = static_cast<std::uint16_t>(month);
    now_.wDay = static_cast<std::uint16_t>(day);
    now_.wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    now_.wHour = static_cast<std::uint16_t>(hour);
    now_.wMinute = static_cast<std::uint16_t>(minute);
    now_.wSecond = static_cast<std::uint16_t>(second);
    now_.wMilliseconds = static_cast<std::uint16_t>(ms);
}

void FakeClock::advanceMs(long long ms)
{
    bootMs_ += ms;
    jumpMs(ms);
}

void FakeClock::jumpMs(long long ms)
{
    const long long dayMs = 86400000LL;
    long long total = daysFromCivil(now_.wYear, now_.wMonth, now_.wDay) * dayMs
        + ((now_.wHour * 60LL + now_.wMinute) * 60 + now_.wSecond) * 1000 + now_.wMilliseconds + ms;
    long long days = total >= 0 ? total / dayMs : -((-total + dayMs - 1) / dayMs);
    long long rest = total - days * dayMs;
    int y, m, d;
    civilFromDays(days, y, m, d);
    set(y, m, d, static_cast<int>(rest / 3600000), static_cast<int>(rest / 60000 % 60),
        static_cast<int>(rest / 1000 % 60), static_cast<int>(rest % 1000));
}

}  // namespace testing_support
