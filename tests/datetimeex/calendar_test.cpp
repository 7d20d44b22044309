/*
 * Pins down the calendar arithmetic and the text helpers of COleDateTimeEx. Some calls move the
 * object itself, others are static and return a date or fill an output argument. Tests that depend
 * on today set a FakeClock, which ScopedLocalClock puts in place for their duration, so the
 * expected dates do not age. Dates are compared as text, where an invalid one reads "invalid" and
 * can stand in a table beside real dates. The text tests at the end cover the small steps that
 * clean up and classify typed words.
 */
#include "timevalue/OleDateTimeEx.h"

#include "DateText.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::FakeClock;
using testing_support::ScopedLocalClock;

namespace {

// Seconds are fixed at 0; without hour and minute the result is midnight.
COleDateTime date(int year, int month, int day, int hour = 0, int minute = 0)
{
    return COleDateTime(year, month, day, hour, minute, 0);
}

}  // namespace

TEST(DateTimeExValue, StartsAtDayZeroWithTheDefaultHourSettingsAndGuardsThem)
{
    COleDateTimeEx value;
    EXPECT_EQ(value.m_dt(), 0.0);
    EXPECT_TRUE(value.IsValid());
    EXPECT_EQ(value.GetHourRule(), 0);
    EXPECT_EQ(value.GetFirstHour(), 7);

    // These four values lie just outside the ranges: hour rules run from 0 to 3 and first hours
    // from 1 to 11. The setters report nothing, so a caller learns of a refusal by reading the
    // value back.
    value.SetHourRule(4);
    value.SetHourRule(-1);
    value.SetFirstHour(0);
    value.SetFirstHour(12);
    EXPECT_EQ(value.GetHourRule(), 0);
    EXPECT_EQ(value.GetFirstHour(), 7);
    value.SetHourRule(3);
    value.SetFirstHour(11);
    EXPECT_EQ(value.GetHourRule(), 3);
    EXPECT_EQ(value.GetFirstHour(), 11);

    // CopyFrom carries the hour settings along with the date. Building from a plain COleDateTime,
    // as further down, takes over its status but starts with the default settings.
    COleDateTimeEx copy;
    copy.CopyFrom(value);
    EXPECT_EQ(copy.GetHourRule(), 3);
    EXPECT_EQ(copy.GetFirstHour(), 11);

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    const COleDateTimeEx fromPlain(invalid);
    EXPECT_FALSE(fromPlain.IsValid());
    EXPECT_EQ(fromPlain.GetHourRule(), 0);
}

TEST(DateTimeExValue, AnswersWeekdayMonthAndLeapQuestions)
{
    const COleDateTimeEx friday(date(2024, 3, 15));
    EXPECT_TRUE(friday.IsFriday());
    EXPECT_FALSE(friday.IsSaturday());
    EXPECT_TRUE(friday.IsWeekday());
    EXPECT_FALSE(friday.IsWeekend());
    EXPECT_TRUE(friday.IsMarch());
    EXPECT_FALSE(friday.IsApril());
    EXPECT_TRUE(friday.IsLeapYear());
    EXPECT_TRUE(friday.IsDayType(COleDateTimeEx::DayFriday));
    EXPECT_TRUE(friday.IsDayType(COleDateTimeEx::DayWeekday));
    EXPECT_FALSE(friday.IsDayType(COleDateTimeEx::DayWeekend));
    // 10 names no day type, and the answer is a plain false.
    EXPECT_FALSE(friday.IsDayType(10));

    const COleDateTimeEx sunday(date(2023, 12, 31));
    EXPECT_TRUE(sunday.IsSunday());
    EXPECT_TRUE(sunday.IsWeekend());
    EXPECT_TRUE(sunday.IsDecember());
    EXPECT_FALSE(sunday.IsLeapYear());
    EXPECT_TRUE(sunday.IsDayType(COleDateTimeEx::DaySunday));

    COleDateTimeEx invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(invalid.IsWeekend());
    EXPECT_FALSE(invalid.IsSunday());
    EXPECT_FALSE(invalid.IsJanuary());
    EXPECT_FALSE(invalid.IsLeapYear());
    // An invalid value is no weekend day, and IsWeekday answers true for it, as the opposite of
    // IsWeekend would. Code that needs a real weekday has to ask IsValid as well.
    EXPECT_TRUE(invalid.IsWeekday());
    EXPECT_TRUE(invalid.IsDayType(COleDateTimeEx::DayAny));

    // With a year as argument the object's own date plays no part, so even an invalid object
    // answers. 2000 divides by 400 and is a leap year; 1900 divides by 100 but not by 400 and is
    // none.
    EXPECT_TRUE(invalid.IsLeapYear(2000));
    EXPECT_FALSE(invalid.IsLeapYear(1900));
    EXPECT_TRUE(invalid.IsLeapYear(2024));
    EXPECT_FALSE(invalid.IsLeapYear(2023));
}

TEST(DateTimeExDayType, FindsTheNthAndLastDayOfATypeInAMonth)
{
    struct Case {
        // Ordinals count from 0, and 4 means the last one, not the fifth. March 2024 begins on a
        // Friday, so its weekdays run 1, 4, 5 and ordinal 2 gives the 5th. It ends on a Sunday, so
        // its last weekday is the 29th.
        int month, year, ordinal, dayType;
        const char* expected;
    };
    const Case cases[] = {
        {3, 2024, 0, COleDateTimeEx::DayMonday, "2024-03-04 00:00:00"},
        {3, 2024, 2, COleDateTimeEx::DayWeekday, "2024-03-05 00:00:00"},
        {3, 2024, 0, COleDateTimeEx::DayWeekend, "2024-03-02 00:00:00"},
        {3, 2024, 3, COleDateTimeEx::DayAny, "2024-03-04 00:00:00"},
        {3, 2024, 4, COleDateTimeEx::DayFriday, "2024-03-29 00:00:00"},
        {3, 2024, 4, COleDateTimeEx::DayWeekday, "2024-03-29 00:00:00"},
        {6, 2024, 4, COleDateTimeEx::DayWeekday, "2024-06-28 00:00:00"},
        {2, 2024, 4, COleDateTimeEx::DayAny, "2024-02-29 00:00:00"},
    };
    for (const Case& c : cases) {
        COleDateTimeEx value;
        // 2 differs from the default 0, so a reset during the move would show in the check below.
        value.SetHourRule(2);
        EXPECT_TRUE(value.SetOrdinalDayTypeOfMonth(c.month, c.year, c.ordinal, c.dayType));
        EXPECT_EQ(text(value), c.expected) << c.month << "/" << c.year << " ordinal " << c.ordinal;
        // Moving the date leaves the way hours are read alone.
        EXPECT_EQ(value.GetHourRule(), 2);
    }

    // The count runs on into the next month: the 6th Friday of March 2024.
    COleDateTimeEx value;
    // Here the count starts at 1, unlike the ordinals above. The Fridays are 1, 8, 15, 22 and 29
    // March, so the sixth is 5 April.
    EXPECT_TRUE(value.SetNthDayTypeOfMonth(3, 2024, 6, COleDateTimeEx::DayFriday));
    EXPECT_EQ(text(value), "2024-04-05 00:00:00");
}

TEST(DateTimeExDayType, LeavesTheValueAloneForOrdinalsAndTypesThatFindNothing)
{
    // One object goes through all the calls, so a stray change by any of them shows in the text
    // check at the end.
    COleDateTimeEx value(date(2020, 1, 1));
    // Ordinal 5 returns true yet moves nothing, so the result of this call does not tell whether a
    // date was set.
    EXPECT_TRUE(value.SetOrdinalDayTypeOfMonth(3, 2024, 5, COleDateTimeEx::DayMonday));
    EXPECT_FALSE(value.SetNthDayTypeOfMonth(3, 2024, 1, 10));
    EXPECT_FALSE(value.SetNthDayTypeOfMonth(3, 2024, 0, COleDateTimeEx::DayMonday));
    EXPECT_FALSE(value.SetLastDayTypeOfMonth(3, 2024, -1));
    EXPECT_FALSE(value.SetLastDayTypeOfMonth(13, 2024, COleDateTimeEx::DayMonday));
    // Past the last year a date can hold.
    EXPECT_FALSE(value.SetNthDayTypeOfMonth(12, 9999, 6, COleDateTimeEx::DayMonday));
    EXPECT_EQ(text(value), "2020-01-01 00:00:00");
    EXPECT_TRUE(value.AlwaysTrue(1, 2));
}

TEST(DateTimeExCalendar, KnowsMonthLengthsAndMonthNames)
{
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(2, 2024), 29);
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(4, 2024), 30);
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(12, 2024), 31);
    // A month outside 1 to 12 has 0 days, which a caller must expect before dividing by the length
    // or counting down from it.
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(13, 2024), 0);
    EXPECT_EQ(COleDateTimeEx::DaysInMonth(0, 2024), 0);

    EXPECT_EQ(COleDateTimeEx::MonthFromName("january"), 1);
    EXPECT_EQ(COleDateTimeEx::MonthFromName("Feb"), 2);
    // Full names and three-letter forms match in any case, and blanks after them are ignored. A
    // blank in front or a form in between, such as SEPT, gives 0, the answer for no month.
    EXPECT_EQ(COleDateTimeEx::MonthFromName("MAY  "), 5);
    EXPECT_EQ(COleDateTimeEx::MonthFromName("sep"), 9);
    EXPECT_EQ(COleDateTimeEx::MonthFromName("DECEMBER"), 12);
    EXPECT_EQ(COleDateTimeEx::MonthFromName("SEPT"), 0);
    EXPECT_EQ(COleDateTimeEx::MonthFromName(" MAY"), 0);
    EXPECT_EQ(COleDateTimeEx::MonthFromName(""), 0);
}

TEST(DateTimeExCalendar, FindsEasterSunday)
{
    struct Case {
        int year, month, day;
    };
    // 1981, 1954 and 2049 are the years the short Gauss rule gets a week late.
    const Case cases[] = {
        {2024, 3, 31}, {2025, 4, 20}, {2000, 4, 23}, {1981, 4, 19}, {1954, 4, 18}, {2049, 4, 18},
        {1818, 3, 22}, {2038, 4, 25}, {2285, 3, 22}, {1700, 4, 11}, {2100, 3, 28}, {9999, 3, 28},
    };
    for (const Case& c : cases) {
        // Both outputs start at 0, which is no month and no day, so a call that leaves them alone
        // cannot pass.
        int month = 0;
        int day = 0;
        COleDateTimeEx::EasterDate(c.year, month, day);
        EXPECT_EQ(month, c.month) << c.year;
        EXPECT_EQ(day, c.day) << c.year;
        // Checks the expected dates from a second side. The table includes both ends of the range
        // Easter can take, 22 March in 1818 and 25 April in 2038.
        EXPECT_TRUE(COleDateTimeEx(date(c.year, month, day)).IsSunday()) << c.year;
    }
}

TEST(DateTimeExCalendar, AddsAndSubtractsWholeMonths)
{
    struct Case {
        COleDateTime from;
        int months;
        const char* added;
        const char* subtracted;
    };
    // The time of day is dropped. When the target month lacks the day, adding goes to the first of
    // the month after it: 31 January plus 1 would be 31 February, so 1 March. Subtracting goes one
    // month further back and keeps the day: 31 March minus 1 gives 31 January, and 29 February
    // 2024 minus 12 gives 29 January 2023. Beyond the year 9999 the result is invalid, and a huge
    // count must not wrap round to a real date.
    const Case cases[] = {
        {date(2024, 3, 15, 10, 30), 1, "2024-04-15 00:00:00", "2024-02-15 00:00:00"},
        {date(2024, 3, 15), 0, "2024-03-15 00:00:00", "2024-03-15 00:00:00"},
        {date(2024, 11, 30), 3, "2025-03-01 00:00:00", "2024-08-30 00:00:00"},
        {date(2024, 1, 31), 1, "2024-03-01 00:00:00", "2023-12-31 00:00:00"},
        {date(2024, 5, 31), 1, "2024-07-01 00:00:00", "2024-03-31 00:00:00"},
        {date(2024, 3, 31), 1, "2024-05-01 00:00:00", "2024-01-31 00:00:00"},
        // Two months from 31 January is 31 March, which exists.
        {date(2024, 1, 31), 2, "2024-03-31 00:00:00", "2023-10-31 00:00:00"},
        {date(2024, 5, 31), 2, "2024-07-31 00:00:00", "2024-03-31 00:00:00"},
        {date(2024, 2, 29), 12, "2025-03-01 00:00:00", "2023-01-29 00:00:00"},
        {date(2024, 2, 29), 48, "2028-02-29 00:00:00", "2020-02-29 00:00:00"},
        {date(2024, 3, 15), -1, "2024-02-15 00:00:00", "2024-04-15 00:00:00"},
        {date(9999, 12, 1), 1, "invalid", "9999-11-01 00:00:00"},
        {date(2024, 3, 15), 2000000000, "invalid", "invalid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(COleDateTimeEx::AddMonths(c.from, c.months)), c.added) << text(c.from) << " + " << c.months;
        EXPECT_EQ(text(COleDateTimeEx::SubtractMonths(c.from, c.months)), c.subtracted)
            << text(c.from) << " - " << c.months;
    }
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(text(COleDateTimeEx::AddMonths(invalid, 1)), "invalid");
}

TEST(DateTimeExCalendar, FindsHolidaysOfAYear)
{
    // Fixed because the failing lookups further down leave a result that reads as the current
    // time.
    FakeClock clock(2024, 3, 15, 10, 30);
    ScopedLocalClock useClock(clock);
    struct Case {
        const char* name;
        int year;
        const char* expected;
    };
    // Some dates hang on Easter: with Easter on 31 March 2024, Good Friday is 2 days earlier, 29
    // March, and Ash Wednesday 46 days earlier, 14 February. Memorial Day is the last Monday in
    // May, which is the fourth in 2015 (the 25th) but the fifth in 2021 (the 31st), so both years
    // are needed.
    const Case cases[] = {
        {"christmas", 2024, "2024-12-25 00:00:00"},
        {"X-Mas", 2024, "2024-12-25 00:00:00"},
        {"x mass eve", 2024, "2024-12-24 00:00:00"},
        {"NEW YEARS DAY", 2025, "2025-01-01 00:00:00"},
        {"new years eve", 2024, "2024-12-31 00:00:00"},
        {"halloween", 2024, "2024-10-31 00:00:00"},
        {"4TH OF JULY", 2030, "2030-07-04 00:00:00"},
        {"independence day", 2024, "2024-07-04 00:00:00"},
        {"Easter Sunday", 2025, "2025-04-20 00:00:00"},
        {"good friday", 2024, "2024-03-29 00:00:00"},
        {"ash wednesday", 2024, "2024-02-14 00:00:00"},
        {"veteran day", 2024, "2024-11-11 00:00:00"},
        {"memorial day", 2015, "2015-05-25 00:00:00"},
        {"memorial day", 2021, "2021-05-31 00:00:00"},
        {"labor day", 2024, "2024-09-02 00:00:00"},
        {"columbus day", 2024, "2024-10-14 00:00:00"},
        {"thanksgiving", 2024, "2024-11-28 00:00:00"},
        {"THANKSGIVING DAY", 2025, "2025-11-27 00:00:00"},
        {"washington's birthday", 2024, "2024-02-19 00:00:00"},
        {"president day", 2025, "2025-02-17 00:00:00"},
    };
    for (const Case& c : cases) {
        COleDateTime result;
        EXPECT_TRUE(COleDateTimeEx::HolidayInYear(c.name, c.year, result)) << c.name;
        EXPECT_EQ(text(result), c.expected) << c.name << " " << c.year;
    }

    // Names have to match without surrounding blanks: "christmas " is unknown although "christmas"
    // is not. The bool is what tells of failure, since the result still holds a valid date.
    for (const char* name : {"groundhog day", "christmas ", "", "easter monday"}) {
        COleDateTime result;
        EXPECT_FALSE(COleDateTimeEx::HolidayInYear(name, 2024, result)) << name;
        EXPECT_EQ(text(result), "2024-03-15 10:30:00") << name;
    }
    COleDateTime result;
    // Five-digit years are refused, and 99 is not read as a short form of 1999.
    EXPECT_FALSE(COleDateTimeEx::HolidayInYear("christmas", 10000, result));
    EXPECT_FALSE(COleDateTimeEx::HolidayInYear("christmas", 99, result));
}

TEST(DateTimeExCalendar, FindsTheNthWeekdayOfAMonth)
{
    COleDateTimeEx value(date(2020, 1, 1));
    // The arguments are count, weekday, month and year. The Thursdays of November 2024 are 7, 14,
    // 21 and 28, so the fourth is the 28th.
    EXPECT_TRUE(value.NthWeekdayOfMonth(4, COleDateTimeEx::Thursday, 11, 2024));
    EXPECT_EQ(text(value), "2024-11-28 00:00:00");
    EXPECT_TRUE(value.NthWeekdayOfMonth(5, COleDateTimeEx::Friday, 3, 2024));
    EXPECT_EQ(text(value), "2024-03-29 00:00:00");

    // February 2025 has four Sundays; the value stays where it was.
    EXPECT_FALSE(value.NthWeekdayOfMonth(5, COleDateTimeEx::Sunday, 2, 2025));
    // Counts start at 1, weekdays end at 7 and months at 12, so 0, 8 and 13 are refused.
    EXPECT_FALSE(value.NthWeekdayOfMonth(0, COleDateTimeEx::Sunday, 2, 2025));
    EXPECT_FALSE(value.NthWeekdayOfMonth(1, 8, 2, 2025));
    EXPECT_FALSE(value.NthWeekdayOfMonth(1, COleDateTimeEx::Sunday, 13, 2025));
    EXPECT_EQ(text(value), "2024-03-29 00:00:00");
}

TEST(DateTimeExCalendar, FindsTheNextNthWeekdayInAMonthFromToday)
{
    FakeClock clock(2024, 11, 28, 0, 0);  // Thanksgiving, at midnight
    ScopedLocalClock useClock(clock);
    // Not yet begun at midnight itself.
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(4, COleDateTimeEx::Thursday, 11)), "2024-11-28 00:00:00");
    // One second into the day it counts as past, and the search moves on to the same month of the
    // next year. The first Monday of September is past as well, while the second Sunday of
    // December still lies ahead in 2024.
    clock.set(2024, 11, 28, 0, 0, 1);
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(4, COleDateTimeEx::Thursday, 11)), "2025-11-27 00:00:00");
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(1, COleDateTimeEx::Monday, 9)), "2025-09-01 00:00:00");
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(2, COleDateTimeEx::Sunday, 12)), "2024-12-08 00:00:00");

    clock.set(2025, 1, 10);
    // February 2025 has no fifth Sunday. The answer is invalid, and the search does not run on to
    // 2032, which has one.
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(5, COleDateTimeEx::Sunday, 2)), "invalid");
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(5, COleDateTimeEx::Saturday, 3)), "2025-03-29 00:00:00");
    EXPECT_EQ(text(COleDateTimeEx::NextNthWeekdayInMonth(1, COleDateTimeEx::Monday, 0)), "invalid");
}

TEST(DateTimeExCalendar, CountsWeekdaysBackAndForthFromToday)
{
    FakeClock clock(2024, 3, 17, 9, 45);  // a Sunday
    ScopedLocalClock useClock(clock);
    struct Case {
        int n, weekday;
        const char* before;
        const char* after;
    };
    // Today is not counted, so the first Sunday from Sunday the 17th is the 10th or the 24th. A
    // count of 0 gives the day next to today whatever its weekday, here the 16th and the 18th. The
    // time of day is kept. 28 Mondays back is 195 days, still inside the limit.
    const Case cases[] = {
        {0, COleDateTimeEx::Sunday, "2024-03-16 09:45:00", "2024-03-18 09:45:00"},
        {1, COleDateTimeEx::Sunday, "2024-03-10 09:45:00", "2024-03-24 09:45:00"},
        {2, COleDateTimeEx::Sunday, "2024-03-03 09:45:00", "2024-03-31 09:45:00"},
        {1, COleDateTimeEx::Saturday, "2024-03-16 09:45:00", "2024-03-23 09:45:00"},
        {3, COleDateTimeEx::Wednesday, "2024-02-28 09:45:00", "2024-04-03 09:45:00"},
        {28, COleDateTimeEx::Monday, "2023-09-04 09:45:00", "2024-09-23 09:45:00"},
    };
    for (const Case& c : cases) {
        COleDateTime result;
        EXPECT_TRUE(COleDateTimeEx::NthWeekdayBefore(c.n, c.weekday, result));
        EXPECT_EQ(text(result), c.before) << c.n << " of " << c.weekday;
        EXPECT_TRUE(COleDateTimeEx::NthWeekdayAfter(c.n, c.weekday, result));
        EXPECT_EQ(text(result), c.after) << c.n << " of " << c.weekday;
    }
    // Beyond the 200 days looked at, or no such weekday.
    COleDateTime result = date(2000, 1, 1);
    // The first Monday back is 6 days away and the 29th another 196, so 202 days, just past the
    // limit.
    EXPECT_FALSE(COleDateTimeEx::NthWeekdayBefore(29, COleDateTimeEx::Monday, result));
    EXPECT_FALSE(COleDateTimeEx::NthWeekdayAfter(1, 8, result));
    EXPECT_FALSE(COleDateTimeEx::NthWeekdayAfter(-1, COleDateTimeEx::Monday, result));
    EXPECT_EQ(text(result), "2000-01-01 00:00:00");
}

TEST(DateTimeExText, TrimsCollapsesAndExpandsShortForms)
{
    // Trims both ends, tabs included, but keeps the double blank inside; the flag asks for
    // capitals. CollapseSpaces does the other half: it shortens runs of blanks and leaves a single
    // one at the end, so clean text takes both.
    EXPECT_EQ(COleDateTimeEx::NormalizeText("  next  Friday \t", true), "NEXT  FRIDAY");
    EXPECT_EQ(COleDateTimeEx::NormalizeText(" next Friday ", false), "next Friday");
    EXPECT_EQ(COleDateTimeEx::CollapseSpaces("3   DAYS  FROM T "), "3 DAYS FROM T ");

    struct Case {
        const char* from;
        const char* to;
    };
    // Short forms are replaced as words in capitals: the small t stays, and so does T2. A plus or
    // hyphen ends a word, which is why TM+2 works and the X in X-MAS is replaced on its own. In N6
    // the digit is the weekday counted from Sunday as 1, so 6 is Friday.
    const Case cases[] = {
        {"3 DAYS FROM T", "3 DAYS FROM TODAY"},
        {"NYE", "NEW YEARS EVE"},
        {"TM+2", "TOMORROW+2"},
        {"N6", "NEXT FRIDAY"},
        {"X-MAS", "CHRISTMAS-MAS"},
        {"DAYS T2 t", "DAYS T2 t"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COleDateTimeEx::ExpandAbbreviations(c.from), c.to) << c.from;
}

TEST(DateTimeExText, WritesAmAndPmOneWay)
{
    struct Case {
        const char* from;
        const char* to;
    };
    // A match turns the whole text into capitals and puts one blank on both sides of the mark,
    // even at the end. One spelling is rewritten per call, so in the last row P.M. keeps its dots.
    // Text without a match, or with the mark at the very start, comes back unchanged, small
    // letters included.
    const Case cases[] = {
        {"7 p.m.", "7 PM "},
        {"7:30 a.m", "7:30 AM "},
        {"11 a m", "11 AM "},
        {"9PM. today", "9 PM TODAY"},
        {"a.m. 7", "a.m. 7"},
        {"5 o'clock", "5 o'clock"},
        // The first A spelling wins over a P spelling found earlier.
        {"6 p.m. 7 a.m.", "6 P.M. 7 AM "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COleDateTimeEx::NormalizeAmPm(c.from), c.to) << c.from;
}

TEST(DateTimeExText, ComparesWordsAndRecognisesNumbers)
{
    EXPECT_TRUE(COleDateTimeEx::StartsWithWord("next easter", "NEXT "));
    // The blank in the pattern marks the end of the word, and the end of the text serves as well.
    // That keeps NEXTEASTER out but lets a lone NEXT in.
    EXPECT_TRUE(COleDateTimeEx::StartsWithWord("NEXT", "NEXT "));
    EXPECT_FALSE(COleDateTimeEx::StartsWithWord("NEXTEASTER", "NEXT "));
    EXPECT_TRUE(COleDateTimeEx::EndsWithWord("3 days ago", " DAYS AGO"));
    // Unlike the start test, this one needs the blank to be in the text, so something must stand
    // before DAYS AGO.
    EXPECT_FALSE(COleDateTimeEx::EndsWithWord("DAYS AGO", " DAYS AGO"));
    EXPECT_FALSE(COleDateTimeEx::EndsWithWord("", " DAYS AGO"));

    EXPECT_TRUE(COleDateTimeEx::IsNumberText("2024"));
    EXPECT_TRUE(COleDateTimeEx::IsNumberText("-3"));
    EXPECT_FALSE(COleDateTimeEx::IsNumberText(""));
    // The whole text has to be the number: a sign in front is allowed, a blank behind it is not.
    EXPECT_FALSE(COleDateTimeEx::IsNumberText("3 "));
    EXPECT_FALSE(COleDateTimeEx::IsNumberText("3RD"));

    EXPECT_TRUE(COleDateTimeEx::FirstWordIsNumber("3 DAYS"));
    // A number standing alone counts as neither first nor last word; both tests want another word
    // beside it. A caller that also accepts a bare number has to ask IsNumberText separately.
    EXPECT_FALSE(COleDateTimeEx::FirstWordIsNumber("3"));
    EXPECT_FALSE(COleDateTimeEx::FirstWordIsNumber("THREE DAYS"));
    EXPECT_TRUE(COleDateTimeEx::LastWordIsNumber("CHRISTMAS 2030"));
    EXPECT_FALSE(COleDateTimeEx::LastWordIsNumber("2030"));
    EXPECT_FALSE(COleDateTimeEx::LastWordIsNumber("2030 CHRISTMAS"));
}
