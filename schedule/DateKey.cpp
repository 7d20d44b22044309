/*
 * Builds fixed-width month-day-year keys: 2025, 7, 4 gives "07-04-2025". The date overload checks
 * validity, then delegates to the numeric one.
 */
#include "schedule/DateKey.h"

#include "timevalue/OleDateTime.h"

#include <cstdio>

std::string DateKey(int year, int month, int day)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
    return text;
}

std::string DateKey(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    return DateKey(date.GetYear(), date.GetMonth(), date.GetDay());
}
