#pragma once

#include "platform/Clock.h"

#include <string>

class CIni;

// The schedule pages, in the order of their tabs.
enum SchedulePageIndex { PageDaily = 0, PageWeekly = 1, PageMonthly = 2, PageYearly = 3 };

// Decides whether today satisfies the rule of one schedule page. It keeps
// no rule of its own: every call reads the rule where the page stored it,
// so a change on a page counts at the next check.
class ScheduleCheck {
public:
    // `folder` is the folder that holds monthly.db3.
    ScheduleCheck(const CIni& settings, std::string folder);

    // `today` is the local date and time of the check. Monthly dates match
    // in the configured date format or in the key's own; the yearly date
    // matches its month and day in every year. Pages outside 0..3
    // are never scheduled. A monthly database that cannot be read makes
    // the answer false; MonthlyError() then says why.
    bool IsScheduledToday(int page, const platform::SystemTime& today);

    // Why the last monthly check could not read its dates, or empty; the
    // answer then means "not known", not "no".
    const std::string& MonthlyError() const { return monthlyError_; }

    // The date as the rules store it: "%m-%d-%Y", the year in four digits.
    static std::string DateKey(const platform::SystemTime& day);

private:
    bool dailyRule(int weekday) const;
    bool weeklyRule(int weekday) const;
    bool monthlyRule(const platform::SystemTime& today);
    bool yearlyRule(const platform::SystemTime& today) const;

    const CIni& settings_;
    std::string folder_;
    std::string monthlyError_;
};
