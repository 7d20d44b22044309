/*
 * Converts between calendar dates, serial day numbers and COleDateTime values. A caller that walks
 * days turns a date into a number, adds to it, and gets a date back through MakeDate, which
 * answers a date it cannot hold with an invalid value.
 */
#include "schedule/calendar/CalendarDays.h"

namespace calendar_days {

// Howard Hinnant's civil-date algorithms: exact for the proleptic Gregorian
// calendar over the whole range of years a date value can hold.
long long DaysFromCivil(int year, int month, int day)
{
    // January and February count as the end of the year before, so a leap day comes last and
    // shifts no other month. For 1 January 1970, y is 1969, doe is 135080 and the result is 0.
    long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// The remainder runs from -6 to 6, so adding 11 keeps it positive: day -1 gives 10 % 7 = 3, a
// Wednesday.
int DayOfWeek(long long days)
{
    // 1 January 1970 was a Thursday.
    return static_cast<int>(((days % 7) + 11) % 7);
}

long long DayNumber(const COleDateTime& date)
{
    return DaysFromCivil(date.GetYear(), date.GetMonth(), date.GetDay());
}

COleDateTime MakeDate(int year, int month, int day)
{
    COleDateTime date;
    if (year < kMinYear || year > kMaxYear || date.SetDate(year, month, day) != 0)
        return InvalidDate();
    return date;
}

COleDateTime MakeDate(long long days)
{
    int year = 0, month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    return MakeDate(year, month, day);
}

COleDateTime InvalidDate()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

}  // namespace calendar_days
