/*
 * Calendar searches, month arithmetic, holiday dates and the text clean-up of the phrase reader.
 * Searches turn year, month and day into a count of days from 1 January 1970, work on that count
 * with integer floor arithmetic, and come back to a date value through dateOfDay(). Members that
 * change the object pass the found date to SetFromDate(), while the static helpers return a value
 * or fill a result argument. Weekdays run 0 to 6 from Sunday on the day-count side and 1 to 7 on
 * the date-value side, so watch for the shift by one where the two meet. Searches based on "now"
 * read the local clock on each call.
 */
#include "timevalue/OleDateTimeEx.h"

#include "timevalue/CivilCalendar.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>

namespace {

// Short forms a user may type for the phrases the reader knows.
const std::map<std::string, std::string>& abbreviationTable()
{
    // Keys are upper case and are looked up as they stand, so text has to be upper-cased before
    // the lookup. The digits in N1 to N7 and L1 to L7 follow the weekday numbers, 1 being Sunday.
    // The table is built on the first call and shared from then on.
    static const std::map<std::string, std::string> table = {
        {"T", "TODAY"},
        {"N", "NOW"},
        {"Y", "YESTERDAY"},
        {"TM", "TOMORROW"},
        {"NW", "NEXT WEEK"},
        {"NM", "NEXT MONTH"},
        {"N1", "NEXT SUNDAY"},
        {"N2", "NEXT MONDAY"},
        {"N3", "NEXT TUESDAY"},
        {"N4", "NEXT WEDNESDAY"},
        {"N5", "NEXT THURSDAY"},
        {"N6", "NEXT FRIDAY"},
        {"N7", "NEXT SATURDAY"},
        {"LW", "LAST WEEK"},
        {"LM", "LAST MONTH"},
        {"L1", "LAST SUNDAY"},
        {"L2", "LAST MONDAY"},
        {"L3", "LAST TUESDAY"},
        {"L4", "LAST WEDNESDAY"},
        {"L5", "LAST THURSDAY"},
        {"L6", "LAST FRIDAY"},
        {"L7", "LAST SATURDAY"},
        {"DY", "DAY BEFORE YESTERDAY"},
        {"DT", "DAY AFTER TOMORROW"},
        {"X", "CHRISTMAS"},
        {"XE", "CHRISTMAS EVE"},
        {"E", "EASTER"},
        {"GF", "GOOD FRIDAY"},
        {"AW", "ASH WEDNESDAY"},
        {"H", "HALLOWEEN"},
        {"NY", "NEW YEARS"},
        {"NYE", "NEW YEARS EVE"},
        {"J4", "JULY 4TH"},
        {"MD", "MEMORIAL DAY"},
        {"LD", "LABOR DAY"},
        {"VD", "VETERANS DAY"},
        {"CD", "COLUMBUS DAY"},
        {"TH", "THANKSGIVING"},
        {"PD", "PRESIDENTS DAY"},
    };
    return table;
}

bool isSpace(char c)
{
    // The cast matters: isspace() is undefined for a negative char, which bytes above 127 can be
    // where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimRight(const std::string& text)
{
    // Text made up of white space alone brings the end down to 0 and gives the empty text.
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    return text.substr(0, end);
}

std::string trimLeft(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    return text.substr(start);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // Both sides are upper-cased as copies, so neither argument needs a set letter case.
    return upper(a) == upper(b);
}

bool isLeap(std::int64_t year)
{
    return civil::isLeapYear(year);
}

// Whether a day, given by its weekday (0 = Sunday), is of the day type.
bool weekdayHasType(int weekday0, int dayType)
{
    switch (dayType) {
    case COleDateTimeEx::DayAny:
        return true;
    case COleDateTimeEx::DayWeekday:
        return weekday0 >= 1 && weekday0 <= 5;
    case COleDateTimeEx::DayWeekend:
        return weekday0 == 0 || weekday0 == 6;
    default:
        // The single-day codes start at DaySunday = 3, so DayMonday = 4 becomes 1, which is Monday
        // when Sunday is 0. The range test makes an unknown code match no day.
        return dayType >= COleDateTimeEx::DaySunday && dayType <= COleDateTimeEx::DaySaturday
            && weekday0 == dayType - COleDateTimeEx::DaySunday;
    }
}

bool isKnownDayType(int dayType)
{
    // Relies on the DayType codes being consecutive from DayAny to DaySaturday.
    return dayType >= COleDateTimeEx::DayAny && dayType <= COleDateTimeEx::DaySaturday;
}

// A day counted from 1 January 1970 as a value at 00:00; invalid when the
// day lies outside the years a date value can hold.
COleDateTime dateOfDay(std::int64_t day)
{
    const civil::Date date = civil::civilFromDays(day);
    COleDateTime value;
    // The year is checked while still 64 bits wide, before the narrowing cast below. The status
    // has to be set by hand because a default value counts as valid, at day 0.
    if (date.year < 100 || date.year > 9999)
        value.SetStatus(COleDateTime::invalid);
    else
        value.SetDate(static_cast<int>(date.year), date.month, date.day);
    return value;
}

COleDateTime invalidDate()
{
    COleDateTime value;
    value.SetStatus(COleDateTime::invalid);
    return value;
}

int negated(int value)
{
    // The lowest int has no positive counterpart, and negating it would overflow. Being one month
    // short does no harm, as two thousand million months lead outside the permitted years either
    // way.
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -value;
}

bool isCalendarYear(int year)
{
    // The same range of years that SetDateTime() accepts.
    return year >= 100 && year <= 9999;
}

// Day (from 1 January 1970) of the n-th given weekday (1 = Sunday) of a
// month, or false when the month has fewer than n of them.
bool nthWeekdayDay(int n, int weekday, int month, int year, std::int64_t& found)
{
    // On any failure `found` is left as it was, so callers must look at the return value first.
    if (n < 1 || weekday < 1 || weekday > 7 || month < 1 || month > 12 || !isCalendarYear(year))
        return false;
    const std::int64_t first = civil::daysFromCivil(year, month, 1);
    // Days from the 1st to the first wanted weekday, 0 to 6. If the month starts on a Friday (5)
    // and Monday (2) is wanted, 2 - 1 - 5 = -4, which floorMod turns into 3: the 4th is the first
    // Monday. A plain % would leave the negative number.
    const int offset = static_cast<int>(civil::floorMod(weekday - 1 - civil::weekdayFromDays(first), 7));
    const std::int64_t day = first + offset + 7 * static_cast<std::int64_t>(n - 1);
    // The sum is the day of the month counted from 0. For the fourth Thursday of November 2024 it
    // is 6 + 21 = 27, below 30, so the 28th; a fifth would give 34 and is refused. Multiplying in
    // 64 bits keeps a huge n from overflowing.
    if (offset + 7 * static_cast<std::int64_t>(n - 1) >= civil::daysInMonth(year, month))
        return false;
    found = day;
    return true;
}

}  // namespace

COleDateTimeEx::COleDateTimeEx()
{
    // Has the shared abbreviation table built by the time the first object exists; later
    // constructions find it ready.
    abbreviationTable();
}

COleDateTimeEx::COleDateTimeEx(const COleDateTime& other) : COleDateTime(other)
{
    abbreviationTable();
}

COleDateTimeEx::~COleDateTimeEx() = default;

bool COleDateTimeEx::SetOrdinalDayTypeOfMonth(int month, int year, int ordinal, int dayType)
{
    // Ordinals count from 0 and SetNthDayTypeOfMonth() counts from 1, hence the step up by one.
    if (ordinal >= 0 && ordinal <= 3)
        return SetNthDayTypeOfMonth(month, year, ordinal + 1, dayType);
    if (ordinal == 4)
        return SetLastDayTypeOfMonth(month, year, dayType);
    // Any other ordinal also reports true though no date was set, so true does not prove that the
    // value changed.
    return true;
}

bool COleDateTimeEx::SetLastDayTypeOfMonth(int month, int year, int dayType)
{
    // A day type that matches nothing would walk back to the year 100.
    if (!isKnownDayType(dayType) || month < 1 || month > 12 || !isCalendarYear(year))
        return false;
    const std::int64_t first = civil::daysFromCivil(year, month, 1);
    // A known day type turns up within any seven days in a row, so the match falls in the last
    // week of the month and the walk does not leave it. For DayMonday in May 2024 it starts at
    // Friday the 31st and stops at the 27th.
    for (std::int64_t day = first + civil::daysInMonth(year, month) - 1; day > first - 8; --day) {
        if (weekdayHasType(civil::weekdayFromDays(day), dayType)) {
            const COleDateTime found = dateOfDay(day);
            if (found.GetStatus() != valid)
                return false;
            SetFromDate(found);
            return true;
        }
    }
    return false;
}

bool COleDateTimeEx::SetNthDayTypeOfMonth(int month, int year, int n, int dayType)
{
    if (!isKnownDayType(dayType) || n < 1 || month < 1 || month > 12 || !isCalendarYear(year))
        return false;
    // Every day type comes round at least once a week, so the n-th lies
    // within 7n days; past the last year a date can hold it is not found.
    const std::int64_t first = civil::daysFromCivil(year, month, 1);
    // First day past the last permitted year, used as an exclusive bound so that a very large n
    // ends the search with false.
    const std::int64_t end = civil::daysFromCivil(10000, 1, 1);
    std::int64_t count = 0;
    for (std::int64_t day = first; day < end; ++day) {
        // The count goes up on matching days alone, because && skips the increment otherwise. For
        // the third DayWeekend of June 2024 the matches are the 1st, the 2nd and the 8th, so the
        // 8th is set.
        if (weekdayHasType(civil::weekdayFromDays(day), dayType) && ++count == n) {
            SetFromDate(dateOfDay(day));
            return true;
        }
    }
    return false;
}

bool COleDateTimeEx::AlwaysTrue(int, int)
{
    return true;
}

void COleDateTimeEx::SetFromDate(const COleDateTime& date)
{
    // Takes over the status as well, so an invalid date makes this value invalid. The hour rule
    // and first hour stay as they are, which is what sets this apart from CopyFrom().
    dt_ = date.m_dt();
    status_ = date.GetStatus();
}

void COleDateTimeEx::CopyFrom(const COleDateTimeEx& other)
{
    SetFromDate(other);
    hourRule_ = other.hourRule_;
    firstHour_ = other.firstHour_;
}

bool COleDateTimeEx::IsDayType(int dayType) const
{
    // Tested before validity, so DayAny holds even for a value that is not valid; the other codes
    // need a real weekday.
    if (dayType == DayAny)
        return true;
    if (!IsValid())
        return false;
    // GetDayOfWeek() counts from 1 and weekdayHasType() from 0.
    return weekdayHasType(GetDayOfWeek() - 1, dayType);
}

int COleDateTimeEx::GetFirstHour() const
{
    return firstHour_;
}

void COleDateTimeEx::SetFirstHour(int hour)
{
    // An hour outside 1..11 is ignored and the earlier setting stays.
    if (hour >= 1 && hour <= 11)
        firstHour_ = hour;
}

int COleDateTimeEx::GetHourRule() const
{
    return hourRule_;
}

void COleDateTimeEx::SetHourRule(int rule)
{
    // An unknown rule is ignored, so hourRule_ stays within 0..3.
    if (rule >= 0 && rule <= 3)
        hourRule_ = rule;
}

bool COleDateTimeEx::IsWeekend() const
{
    return IsSunday() || IsSaturday();
}

bool COleDateTimeEx::IsWeekday() const
{
    return !IsWeekend();
}

// For a value that is not valid GetDayOfWeek() gives -1, which equals none of the weekday numbers,
// so all seven predicates are false.
bool COleDateTimeEx::IsSunday() const { return GetDayOfWeek() == Sunday; }
bool COleDateTimeEx::IsMonday() const { return GetDayOfWeek() == Monday; }
bool COleDateTimeEx::IsTuesday() const { return GetDayOfWeek() == Tuesday; }
bool COleDateTimeEx::IsWednesday() const { return GetDayOfWeek() == Wednesday; }
bool COleDateTimeEx::IsThursday() const { return GetDayOfWeek() == Thursday; }
bool COleDateTimeEx::IsFriday() const { return GetDayOfWeek() == Friday; }
bool COleDateTimeEx::IsSaturday() const { return GetDayOfWeek() == Saturday; }

// The month predicates work the same way: GetMonth() is -1 for a value that is not valid and
// matches no month.
bool COleDateTimeEx::IsJanuary() const { return GetMonth() == 1; }
bool COleDateTimeEx::IsFebruary() const { return GetMonth() == 2; }
bool COleDateTimeEx::IsMarch() const { return GetMonth() == 3; }
bool COleDateTimeEx::IsApril() const { return GetMonth() == 4; }
bool COleDateTimeEx::IsMay() const { return GetMonth() == 5; }
bool COleDateTimeEx::IsJune() const { return GetMonth() == 6; }
bool COleDateTimeEx::IsJuly() const { return GetMonth() == 7; }
bool COleDateTimeEx::IsAugust() const { return GetMonth() == 8; }
bool COleDateTimeEx::IsSeptember() const { return GetMonth() == 9; }
bool COleDateTimeEx::IsOctober() const { return GetMonth() == 10; }
bool COleDateTimeEx::IsNovember() const { return GetMonth() == 11; }
bool COleDateTimeEx::IsDecember() const { return GetMonth() == 12; }

bool COleDateTimeEx::IsLeapYear() const
{
    // Validity comes first because GetYear() would otherwise hand -1 to the year test.
    return IsValid() && IsLeapYear(GetYear());
}

bool COleDateTimeEx::IsLeapYear(int year) const
{
    return isLeap(year);
}

bool COleDateTimeEx::IsValid() const
{
    return GetStatus() == valid;
}

// ---------------------------------------------------------------------------
// Calendar helpers

void COleDateTimeEx::EasterDate(int year, int& month, int& day)
{
    // The anonymous Gregorian computus (Meeus, Jones, Butcher). The shorter
    // Gauss form leaves out the two exceptions that move Easter back a week
    // in years such as 1981 and 2049, and is only right for 1900 to 2099.
    const std::int64_t y = year;
    // Worked through for 2024: a = 10, b = 20, c = 24, d = 5, e = 0, f = 1, g = 6, h = 4, i = 6, k
    // = 0, l = 5, m = 0 and n = 123, which gives month 3 and day 31, so 31 March.
    const std::int64_t a = civil::floorMod(y, 19);
    const std::int64_t b = civil::floorDiv(y, 100);
    const std::int64_t c = civil::floorMod(y, 100);
    const std::int64_t d = civil::floorDiv(b, 4);
    const std::int64_t e = civil::floorMod(b, 4);
    const std::int64_t f = civil::floorDiv(b + 8, 25);
    const std::int64_t g = civil::floorDiv(b - f + 1, 3);
    // Here h places the full moon, and l below adds the days needed to reach the Sunday after it.
    const std::int64_t h = civil::floorMod(19 * a + b - d - g + 15, 30);
    // c lies in 0..99 after floorMod, so plain division and remainder are enough here.
    const std::int64_t i = c / 4;
    const std::int64_t k = c % 4;
    const std::int64_t l = civil::floorMod(32 + 2 * e + 2 * i - h - k, 7);
    const std::int64_t m = (a + 11 * h + 22 * l) / 451;
    const std::int64_t n = h + l - 7 * m + 114;
    // The 114 added to n makes the quotient by 31 the month, 3 or 4, and the remainder the day
    // counted from 0.
    month = static_cast<int>(n / 31);
    day = static_cast<int>(n % 31 + 1);
}

int COleDateTimeEx::DaysInMonth(int month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    return civil::daysInMonth(year, month);
}

int COleDateTimeEx::MonthFromName(const std::string& name)
{
    static const struct {
        const char* name;
        int month;
    } names[] = {
        {"JANUARY", 1}, {"JAN", 1}, {"FEBRUARY", 2}, {"FEB", 2}, {"MARCH", 3}, {"MAR", 3},
        {"APRIL", 4}, {"APR", 4}, {"MAY", 5}, {"JUNE", 6}, {"JUN", 6}, {"JULY", 7}, {"JUL", 7},
        {"AUGUST", 8}, {"AUG", 8}, {"SEPTEMBER", 9}, {"SEP", 9}, {"OCTOBER", 10}, {"OCT", 10},
        {"NOVEMBER", 11}, {"NOV", 11}, {"DECEMBER", 12}, {"DEC", 12},
    };
    // Trailing white space is dropped but leading white space is not, so a name with a space in
    // front gives 0.
    const std::string key = upper(trimRight(name));
    for (const auto& entry : names) {
        if (key == entry.name)
            return entry.month;
    }
    return 0;
}

COleDateTime COleDateTimeEx::AddMonths(const COleDateTime& date, int months)
{
    // The negated count is positive, so the two functions cannot hand the call back and forth.
    if (months < 0)
        return SubtractMonths(date, negated(months));
    if (date.GetStatus() != valid)
        return invalidDate();
    // Months counted through from year 0, with January as 0, so year ends need no special case. 15
    // November 2024 plus 3 is 24288 + 10 + 3 = 24301, which splits into year 2025 and remainder 1,
    // February.
    const std::int64_t total = static_cast<std::int64_t>(date.GetYear()) * 12 + (date.GetMonth() - 1) + months;
    std::int64_t year = civil::floorDiv(total, 12);
    int month = static_cast<int>(civil::floorMod(total, 12)) + 1;
    int day = date.GetDay();
    // 31 January plus a month has no day of its own in February; it falls on
    // the first day after the end of February.
    if (day > civil::daysInMonth(year, month)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    // Checked in 64 bits before the cast, so a huge month count gives an invalid date and not a
    // wrapped year.
    if (year < 100 || year > 9999)
        return invalidDate();
    return COleDateTime(static_cast<int>(year), month, day, 0, 0, 0);
}

COleDateTime COleDateTimeEx::SubtractMonths(const COleDateTime& date, int months)
{
    if (months < 0)
        return AddMonths(date, negated(months));
    if (date.GetStatus() != valid)
        return invalidDate();
    std::int64_t total = static_cast<std::int64_t>(date.GetYear()) * 12 + (date.GetMonth() - 1) - months;
    const int day = date.GetDay();
    // A day the month does not have moves on back to the month before,
    // which always has 31 days.
    if (day > civil::daysInMonth(civil::floorDiv(total, 12), static_cast<int>(civil::floorMod(total, 12)) + 1))
        --total;
    const std::int64_t year = civil::floorDiv(total, 12);
    const int month = static_cast<int>(civil::floorMod(total, 12)) + 1;
    if (year < 100 || year > 9999)
        return invalidDate();
    return COleDateTime(static_cast<int>(year), month, day, 0, 0, 0);
}

namespace {

// Walks a day at a time from tomorrow or yesterday, at the current time of
// day, to the n-th day with the weekday.
bool nthWeekdayFromToday(int n, int weekday, int step, COleDateTime& result)
{
    // A negative n fails with `result` untouched.
    if (n < 0)
        return false;
    const COleDateTimeSpan oneDay(static_cast<double>(step));
    // Starting one step away keeps today out of the count, even when today is the wanted weekday.
    COleDateTime candidate = COleDateTime::GetCurrentTime() + oneDay;
    // With n = 0 the weekday is not looked at.
    if (n == 0) {
        result = candidate;
        return true;
    }
    int count = 0;
    // 200 days hold 28 full weeks and 4 days more, so an n up to 28 is reached and one above 29 is
    // not. The limit also ends the walk for a weekday outside 1..7, which matches no day.
    for (int tries = 0; tries < 200 && candidate.GetStatus() == COleDateTime::valid; ++tries) {
        if (candidate.GetDayOfWeek() == weekday && ++count == n) {
            result = candidate;
            return true;
        }
        candidate += oneDay;
    }
    return false;
}

}  // namespace

bool COleDateTimeEx::NthWeekdayBefore(int n, int weekday, COleDateTime& result)
{
    return nthWeekdayFromToday(n, weekday, -1, result);
}

bool COleDateTimeEx::NthWeekdayAfter(int n, int weekday, COleDateTime& result)
{
    return nthWeekdayFromToday(n, weekday, 1, result);
}

COleDateTime COleDateTimeEx::NextNthWeekdayInMonth(int n, int weekday, int month)
{
    const COleDateTime now = GetCurrentTime();
    std::int64_t day = 0;
    if (!nthWeekdayDay(n, weekday, month, now.GetYear(), day))
        return invalidDate();
    COleDateTime found = dateOfDay(day);
    // The found date is at 00:00 and `now` carries the time of day, so at 09:00 on the very day
    // the search already moves on to next year.
    if (found < now) {
        // The check is made afresh because a month can have a fifth Monday in one year and lack it
        // in the next.
        if (!nthWeekdayDay(n, weekday, month, now.GetYear() + 1, day))
            return invalidDate();
        found = dateOfDay(day);
    }
    return found;
}

bool COleDateTimeEx::NthWeekdayOfMonth(int n, int weekday, int month, int year)
{
    std::int64_t day = 0;
    if (!nthWeekdayDay(n, weekday, month, year, day))
        return false;
    // Goes through the virtual SetFromDate(), so a derived class that overrides it sees this
    // change too.
    SetFromDate(dateOfDay(day));
    return true;
}

COleDateTimeEx::HolidayKind COleDateTimeEx::HolidayFromName(const std::string& name)
{
    static const struct {
        const char* name;
        HolidayKind kind;
    } names[] = {
        {"christmas", Christmas}, {"xmas", Christmas}, {"x-mas", Christmas},
        {"x-mass", Christmas}, {"xmass", Christmas}, {"x mass", Christmas},
        {"christmas eve", ChristmasEve}, {"xmas eve", ChristmasEve}, {"x-mas eve", ChristmasEve},
        {"x-mass eve", ChristmasEve}, {"xmass eve", ChristmasEve}, {"x mass eve", ChristmasEve},
        {"new years", NewYears}, {"new years day", NewYears},
        {"new years eve", NewYearsEve}, {"new years eve day", NewYearsEve},
        {"halloween", Halloween},
        {"July 4th", IndependenceDay}, {"July fourth", IndependenceDay}, {"July forth", IndependenceDay},
        {"4th of July", IndependenceDay}, {"fourth of July", IndependenceDay},
        {"forth of July", IndependenceDay}, {"independence day", IndependenceDay},
        {"easter", Easter}, {"easter sunday", Easter},
        {"good friday", GoodFriday},
        {"ash wednesday", AshWednesday},
        {"veterans day", VeteransDay}, {"veteran day", VeteransDay},
        {"memorial day", MemorialDay},
        {"labor day", LaborDay},
        {"columbus day", ColumbusDay},
        {"thanksgiving", Thanksgiving}, {"thanksgiving day", Thanksgiving},
        {"Washington's Birthday", PresidentsDay}, {"Washingtons Birthday", PresidentsDay},
        {"Washington Birthday", PresidentsDay}, {"presidents day", PresidentsDay},
        {"president's day", PresidentsDay}, {"president day", PresidentsDay},
    };
    for (const auto& entry : names) {
        // The whole name has to match apart from letter case. Surrounding or doubled spaces make
        // it unknown, so text should be trimmed and collapsed beforehand.
        if (equalsIgnoringCase(name, entry.name))
            return entry.kind;
    }
    return NoHoliday;
}

bool COleDateTimeEx::HolidayInYear(const std::string& name, int year, COleDateTime& result)
{
    // Set before any check, so a failed call leaves a valid date behind; the return value alone
    // tells the two apart.
    result = GetCurrentTime();
    if (!isCalendarYear(year))
        return false;
    const auto nthMonday = [year](int n, int month) {
        COleDateTimeEx date;
        // NthWeekdayOfMonth() leaves the object alone when there is no such Monday, and a fresh
        // object counts as valid. Marking it invalid first lets the caller see the miss.
        date.SetStatus(invalid);
        date.NthWeekdayOfMonth(n, Monday, month, year);
        return COleDateTime(date);
    };
    int easterMonth = 0;
    int easterDay = 0;
    EasterDate(year, easterMonth, easterDay);
    const COleDateTime easter(year, easterMonth, easterDay, 0, 0, 0);

    switch (HolidayFromName(name)) {
    case Christmas:
        result = COleDateTime(year, 12, 25, 0, 0, 0);
        return true;
    case ChristmasEve:
        result = COleDateTime(year, 12, 24, 0, 0, 0);
        return true;
    case NewYears:
        result = COleDateTime(year, 1, 1, 0, 0, 0);
        return true;
    case NewYearsEve:
        result = COleDateTime(year, 12, 31, 0, 0, 0);
        return true;
    case Halloween:
        result = COleDateTime(year, 10, 31, 0, 0, 0);
        return true;
    case IndependenceDay:
        result = COleDateTime(year, 7, 4, 0, 0, 0);
        return true;
    case Easter:
        result = easter;
        return true;
    case GoodFriday:
        result = easter - COleDateTimeSpan(2.0);
        return true;
    case AshWednesday:
        // Forty days of Lent plus the six Sundays not counted among them. For Easter on 31 March
        // 2024 this gives 14 February.
        result = easter - COleDateTimeSpan(46.0);
        return true;
    case VeteransDay:
        result = COleDateTime(year, 11, 11, 0, 0, 0);
        return true;
    case MemorialDay:
        // The last Monday of May, the fifth when May has five.
        for (int n = 6; n >= 3; --n) {
            // Counting down makes the first valid hit the last Monday. May 2024 has Mondays on the
            // 6th, 13th, 20th and 27th, so 6 and 5 come back invalid and 4 gives the 27th.
            const COleDateTime monday = nthMonday(n, 5);
            if (monday.GetStatus() == valid) {
                result = monday;
                return true;
            }
        }
        return false;
    case LaborDay:
        // No status check is needed here or in the cases below: a month has at least four of each
        // weekday, and none of them asks for more.
        result = nthMonday(1, 9);
        return true;
    case ColumbusDay:
        result = nthMonday(2, 10);
        return true;
    case Thanksgiving: {
        COleDateTimeEx date;
        date.NthWeekdayOfMonth(4, Thursday, 11, year);
        // Only the day count and status are carried over; the hour settings of the helper object
        // are dropped.
        result = date;
        return true;
    }
    case PresidentsDay:
        result = nthMonday(3, 2);
        return true;
    case NoHoliday:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Text helpers

std::string COleDateTimeEx::NormalizeText(const std::string& text, bool upperCase)
{
    const std::string trimmed = trimLeft(trimRight(text));
    return upperCase ? upper(trimmed) : trimmed;
}

std::string COleDateTimeEx::CollapseSpaces(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Compares with the character before it in the input, not in the result, so a run of any
        // length shrinks to its first space. Tabs are kept.
        if (text[i] == ' ' && i > 0 && text[i - 1] == ' ')
            continue;
        result += text[i];
    }
    return result;
}

std::string COleDateTimeEx::ExpandAbbreviations(const std::string& text)
{
    const auto& table = abbreviationTable();
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
            result += text[i++];
            continue;
        }
        std::size_t end = i;
        // Takes the longest run of letters and digits, so the N in NOON is not replaced while J4
        // is looked up as one word.
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string word = text.substr(i, end - i);
        const auto found = table.find(word);
        // The replacement goes straight to the result and is not searched again. "3 DAYS FROM X"
        // becomes "3 DAYS FROM CHRISTMAS".
        result += found != table.end() ? found->second : word;
        i = end;
    }
    return result;
}

std::string COleDateTimeEx::NormalizeAmPm(const std::string& text)
{
    static const struct {
        const char* spelling;
        const char* meridiem;
    } spellings[] = {
        {"A.M.", " AM "}, {"A M", " AM "}, {"A.M", " AM "}, {"A M.", " AM "}, {"AM.", " AM "},
        {"P.M.", " PM "}, {"P M", " PM "}, {"P.M", " PM "}, {"P M.", " PM "}, {"PM.", " PM "},
    };
    const std::string upperText = upper(text);
    // Tried in table order, and the first spelling found ends the search. "A.M." has to come
    // before "A.M", or its last dot would be left behind in the text.
    for (const auto& entry : spellings) {
        const std::size_t at = upperText.find(entry.spelling);
        // One at the very start is no suffix of a time.
        if (at == std::string::npos || at == 0)
            continue;
        const std::string before = trimRight(upperText.substr(0, at));
        const std::string after = trimLeft(upperText.substr(at + std::string(entry.spelling).size()));
        // The rebuilt text is upper case with a space on either side of the suffix: "7:30 p.m."
        // becomes "7:30 PM " with a trailing space.
        return before + entry.meridiem + after;
    }
    // Without a match the text goes back in its own letter case, not upper-cased.
    return text;
}

bool COleDateTimeEx::StartsWithWord(const std::string& text, const std::string& word)
{
    // Compares leading characters and does not itself ask for a word end. A trailing space in
    // `word` does that: "IN " matches "IN 3 DAYS" and also "IN" alone, since both sides are
    // trimmed, but not "INTO".
    return equalsIgnoringCase(trimRight(text.substr(0, word.size())), trimRight(word));
}

bool COleDateTimeEx::EndsWithWord(const std::string& text, const std::string& word)
{
    // Text no longer than the word is compared whole. A leading space in `word` is not trimmed, so
    // " AGO" matches "3 DAYS AGO" but not "AGO" by itself.
    const std::size_t start = text.size() > word.size() ? text.size() - word.size() : 0;
    return equalsIgnoringCase(trimRight(text.substr(start)), trimRight(word));
}

bool COleDateTimeEx::IsNumberText(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // Hyphens pass at any position, so "12-25" counts as number text, and so does "-" alone;
        // true does not promise that the text converts to one integer.
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

bool COleDateTimeEx::FirstWordIsNumber(const std::string& text)
{
    const std::size_t space = text.find(' ');
    // A text without a space is refused even when it is a number, so "12" gives false and "12
    // DAYS" gives true. A leading space makes the first word empty, which is false too.
    if (space == std::string::npos)
        return false;
    return IsNumberText(NormalizeText(text.substr(0, space), false));
}

bool COleDateTimeEx::LastWordIsNumber(const std::string& text)
{
    const std::size_t space = text.rfind(' ');
    if (space == std::string::npos)
        return false;
    // With a trailing space the last word is empty and the answer is false, so trim the text
    // first.
    return IsNumberText(NormalizeText(text.substr(space + 1), false));
}
