#include "schedule/ScheduleCheck.h"

#include "platform/ExecutablePath.h"
#include "schedule/DateKey.h"
#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"
#include "storage/Ini.h"
#include "timevalue/CivilCalendar.h"
#include "timevalue/OleDateTime.h"

#include <array>
#include <utility>

ScheduleCheck::ScheduleCheck(const CIni& settings, std::string folder)
    : settings_(settings), folder_(std::move(folder))
{
}

std::string ScheduleCheck::DateKey(const platform::SystemTime& day)
{
    return ::DateKey(day.wYear, day.wMonth, day.wDay);
}

bool ScheduleCheck::IsScheduledToday(int page, const platform::SystemTime& today)
{
    const int weekday = today.wDayOfWeek;  // 0 = Sunday
    switch (page) {
    case PageDaily:
        return dailyRule(weekday);
    case PageWeekly:
        return weeklyRule(weekday);
    case PageMonthly:
        return monthlyRule(today);
    case PageYearly:
        return yearlyRule(today);
    default:
        return false;
    }
}

bool ScheduleCheck::dailyRule(int weekday) const
{
    const std::string type = settings_.ReadText("Daily", "Type");
    const bool weekend = weekday == 6 || weekday == 0;
    if (type == "EveryDay")
        return true;
    if (type == "No67")
        return !weekend;
    if (type == "No7")
        return weekday != 0;
    if (type == "Only6")
        return weekday == 6;
    if (type == "Only7")
        return weekday == 0;
    if (type == "Only67")
        return weekend;
    return false;
}

bool ScheduleCheck::weeklyRule(int weekday) const
{
    // W1 is Monday and W7 Sunday, while the system counts from Sunday = 0.
    static const std::array<std::pair<const char*, int>, 7> days{{
        {"W1", 1}, {"W2", 2}, {"W3", 3}, {"W4", 4}, {"W5", 5}, {"W6", 6}, {"W7", 0},
    }};
    std::array<std::string, 7> values;
    for (size_t i = 0; i < days.size(); ++i)
        values[i] = settings_.ReadText("Weekly", days[i].first);
    for (size_t i = 0; i < days.size(); ++i) {
        if (values[i] == "1" && days[i].second == weekday)
            return true;
    }
    return false;
}

bool ScheduleCheck::yearlyRule(const platform::SystemTime& today) const
{
    // "每年的" promises the day in every year, so only month and day of the
    // stored key count. 29 February falls on 28 February in the years
    // that have none: the rule still fires once a year.
    const std::string stored = settings_.ReadText("Yearly", "date");
    const std::string key = DateKey(today);
    if (stored.size() != key.size() || stored[2] != '-' || stored[5] != '-')
        return false;
    const std::string monthDay = stored.substr(0, 5);
    if (monthDay == key.substr(0, 5))
        return true;
    return monthDay == "02-29" && today.wMonth == 2 && today.wDay == 28 && !civil::isLeapYear(today.wYear);
}

bool ScheduleCheck::monthlyRule(const platform::SystemTime& today)
{
    // The page writes its rows in the configured date format; rows in the
    // key's own format, as older versions wrote them, match as well.
    const std::string todayKey = DateKey(today);
    std::string todayFormatted;
    const std::string format = settings_.ReadText("Global", "DateFormat");
    if (!format.empty() && format != kDateKeyFormat)
        todayFormatted = COleDateTime(today.wYear, today.wMonth, today.wDay, 0, 0, 0).Format(format.c_str());
    monthlyError_.clear();
    const std::string path = folder_ + platform::pathSeparator() + "monthly.db3";
    try {
        // A connection of its own, closed on every way out: the monthly
        // page keeps another one open on the same file. A file held by
        // another program is not waited for: the answer is "not known yet",
        // and the caller asks again.
        CppSQLite3DB db;
        db.SetBusyTimeout(InteractiveBusyTimeoutMs);
        db.Open(path, /*mustExist=*/true);
        CppSQLite3Query rows = db.Query("select * from  monthly");
        while (!rows.IsAtEnd()) {
            const std::optional<std::string> date = rows.TextOf("date");
            if (date && (*date == todayKey || (!todayFormatted.empty() && *date == todayFormatted)))
                return true;
            rows.Advance();
        }
        rows.Release();
        return false;
    } catch (const CppSQLite3Exception& e) {
        monthlyError_ = DescribeDatabaseProblem(path, e);
        return false;
    }
}
