/*
 * Pins down how COleDateTime and COleDateTimeSpan convert between day counts and calendar parts,
 * and how they format, add, compare, parse and read the current time. Tests mostly walk a table:
 * at() builds a value from a Moment, expectParts() checks one, and SCOPED_TRACE names the row that
 * failed. The parse and current-time tests need a known date, so they put a FakeClock in place
 * through ScopedLocalClock before calling the code under test. The test that spells out month and
 * weekday names runs in a fixture that holds the process's time locale at "C" and restores it
 * afterwards.
 */
#include "timevalue/OleDateTime.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// Plain numbers with no check of their own, so that a table can also hold days that do not exist,
// such as 29 February 2023 or hour -1.
struct Moment {
    int year, month, day, hour, minute, second;
};

// Uses EXPECT throughout, so one run reports each part that differs. The status comes first
// because the part getters of an invalid value give -1, which would otherwise be puzzling to read.
void expectParts(const COleDateTime& value, const Moment& m)
{
    EXPECT_EQ(value.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(value.GetYear(), m.year);
    EXPECT_EQ(value.GetMonth(), m.month);
    EXPECT_EQ(value.GetDay(), m.day);
    EXPECT_EQ(value.GetHour(), m.hour);
    EXPECT_EQ(value.GetMinute(), m.minute);
    EXPECT_EQ(value.GetSecond(), m.second);
}

// Does not look at the status of the result; callers pass moments that exist.
COleDateTime at(const Moment& m)
{
    return COleDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second);
}

// Month and weekday names come from the C library's locale, which the
// application object sets from the environment; pin it for exact texts.
class CLocaleTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A null locale name only asks for the current setting and changes nothing.
        const char* current = std::setlocale(LC_TIME, nullptr);
        // Copied into a string before the next call, because a later setlocale may overwrite the
        // text this pointer refers to.
        saved_ = current ? current : "C";
        std::setlocale(LC_TIME, "C");
    }
    // Runs after a failed test body too. The locale belongs to the whole process, so without this
    // the tests that follow would inherit "C".
    void TearDown() override { std::setlocale(LC_TIME, saved_.c_str()); }

private:
    std::string saved_;
};

}  // namespace

// Checks each row in both directions. A negative count is not a plain number line: the whole part
// counts days back and the fraction counts forward from that day's midnight. So -2.5 is day -2, 28
// December 1899, plus half a day: 12:00.
TEST(OleDateTimeDayCount, ConvertsBothWaysAroundDayZeroAndAcrossTheCalendar)
{
    struct Case {
        double days;
        Moment moment;
        // 1 is Sunday and 7 is Saturday; day 0, 30 December 1899, was a Saturday.
        int dayOfWeek;
        // Counts from 1 on 1 January, so 30 December of a common year is 364.
        int dayOfYear;
    };
    // The last two rows are the first and the last day the calendar accepts, 1 January 100 and 31
    // December 9999.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}, 7, 364},
        {1.0, {1899, 12, 31, 0, 0, 0}, 1, 365},
        {-1.0, {1899, 12, 29, 0, 0, 0}, 6, 363},
        // Before day 0 the fraction still runs forward through the day.
        {-1.25, {1899, 12, 29, 6, 0, 0}, 6, 363},
        {-2.5, {1899, 12, 28, 12, 0, 0}, 5, 362},
        {2.75, {1900, 1, 1, 18, 0, 0}, 2, 1},
        // 1900 has no 29 February; 2000 and 2024 do.
        {60.0, {1900, 2, 28, 0, 0, 0}, 4, 59},
        {61.0, {1900, 3, 1, 0, 0, 0}, 5, 60},
        {36585.0, {2000, 2, 29, 0, 0, 0}, 3, 60},
        {45351.5, {2024, 2, 29, 12, 0, 0}, 5, 60},
        {25404.0, {1969, 7, 20, 0, 0, 0}, 1, 201},
        {-657434.0, {100, 1, 1, 0, 0, 0}, 6, 1},
        {2958465.0, {9999, 12, 31, 0, 0, 0}, 6, 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        const COleDateTime fromDays(c.days);
        expectParts(fromDays, c.moment);
        EXPECT_EQ(fromDays.GetDayOfWeek(), c.dayOfWeek);
        EXPECT_EQ(fromDays.GetDayOfYear(), c.dayOfYear);
        // The way back divides times into fractions of a day, so a few units in the last place are
        // allowed here.
        EXPECT_DOUBLE_EQ(at(c.moment).m_dt(), c.days);
        // The date alone is midnight of that day, on either side of day 0.
        COleDateTime date;
        // SetDate returns 0 when the date was accepted.
        EXPECT_EQ(date.SetDate(c.moment.year, c.moment.month, c.moment.day), 0);
        // Truncation, not floor: -1.25 must become -1.0, midnight of the same 29 December, where
        // floor would give -2.0, the day before.
        EXPECT_DOUBLE_EQ(date.m_dt(), std::trunc(c.days));
    }
}

TEST(OleDateTimeDayCount, ReadsPartsToTheNearestSecond)
{
    // One millisecond short of midnight is midnight of the next day.
    const COleDateTime almost(45351.0 + 86399.9996 / 86400.0);
    expectParts(almost, {2024, 3, 1, 0, 0, 0});
    const COleDateTime justAfter(45351.0 + 10.4 / 86400.0);
    expectParts(justAfter, {2024, 2, 29, 0, 0, 10});
}

// Parts out of range are refused, never carried into the next unit: hour 24 does not become the
// next day, nor day 0 the last of the month before. The rows also step just outside the years 100
// to 9999.
TEST(OleDateTimeDayCount, DaysThatDoNotExistLeaveTheValueInvalid)
{
    const Moment cases[] = {
        {2023, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
        {2024, 13, 1, 0, 0, 0}, {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2024, 1, 1, 24, 0, 0},
        {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 60}, {2024, 1, 1, -1, 0, 0}, {2024, 1, 1, 0, -1, 0},
        {2024, 1, 1, 0, 0, -1},
    };
    for (const Moment& m : cases) {
        SCOPED_TRACE(testing::Message() << m.year << '-' << m.month << '-' << m.day << ' ' << m.hour << ':'
                                        << m.minute << ':' << m.second);
        // Starts from a valid day, so that the checks below can tell a refused call from one that
        // overwrote the count.
        COleDateTime value(2020, 5, 5, 0, 0, 0);
        const double before = value.m_dt();
        // 1 is the return value for refused parts.
        EXPECT_EQ(value.SetDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second), 1);
        EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
        // Only the status changes. The old count stays in place, yet the getters below give -1 and
        // the format gives nothing, because they go by the status.
        EXPECT_EQ(value.m_dt(), before);
        EXPECT_EQ(value.GetYear(), -1);
        EXPECT_EQ(value.GetDay(), -1);
        EXPECT_EQ(value.GetDayOfWeek(), -1);
        EXPECT_EQ(value.Format("%m-%d-%Y"), "");
    }
}

// The first two counts are one day outside either end of the calendar. 1.0e300 fits no integer
// type, so the range has to be checked before the count is converted to a whole number of days.
TEST(OleDateTimeDayCount, DayCountsBeyondTheCalendarHaveNoParts)
{
    for (double days : {-657435.0, 2958466.0, 1.0e300}) {
        SCOPED_TRACE(days);
        const COleDateTime value(days);
        EXPECT_EQ(value.GetYear(), -1);
        EXPECT_EQ(value.Format("%Y"), "");
    }
}

TEST_F(CLocaleTime, FormatExpandsStrftimeConversionsForAnyYear)
{
    struct Case {
        Moment moment;
        const char* format;
        const char* expected;
    };
    // Weekdays follow today's calendar rules carried back to years before they were in use: by
    // them 14 October 1066 is a Sunday. Day 060 for 1 March 1900 again shows a year without 29
    // February.
    const Case cases[] = {
        {{2024, 2, 29, 0, 0, 0}, "%m-%d-%Y", "02-29-2024"},
        {{1899, 12, 29, 6, 0, 0}, "%m-%d-%Y %H:%M:%S", "12-29-1899 06:00:00"},
        {{1969, 7, 20, 20, 17, 40}, "%m-%d-%Y %H:%M:%S", "07-20-1969 20:17:40"},
        {{1066, 10, 14, 0, 0, 0}, "%m-%d-%Y %a", "10-14-1066 Sun"},
        {{2024, 12, 25, 0, 0, 0}, "%B", "December"},
        {{1900, 3, 1, 0, 0, 0}, "%A %d %B %Y, day %j", "Thursday 01 March 1900, day 060"},
        {{2024, 12, 25, 19, 30, 0}, "%I:%M %p", "07:30 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(at(c.moment).Format(c.format), c.expected);
    }
}

TEST(OleDateTimeFormat, ValuesThatAreNotValidFormatAsNothing)
{
    COleDateTime value(2024, 1, 1, 0, 0, 0);
    // The count still holds 1 January 2024; the status alone empties the text, and setting it back
    // to valid makes the same day readable again.
    value.SetStatus(COleDateTime::null);
    EXPECT_EQ(value.Format("%Y"), "");
    value.SetStatus(COleDateTime::valid);
    EXPECT_EQ(value.Format(nullptr), "");
    // strftime returns 0 both for an empty result and for a buffer that is too small, so an empty
    // format must not be mistaken for a reason to retry with more room.
    EXPECT_EQ(value.Format(""), "");
    // Results longer than any fixed buffer still come out whole.
    const std::string longFormat(300, 'x');
    EXPECT_EQ(value.Format((longFormat + "%Y").c_str()), longFormat + "2024");
}

TEST(OleDateTimeArithmetic, AddsDaysAndTimesAcrossMonthAndYearEnds)
{
    struct Case {
        Moment start;
        COleDateTimeSpan span;
        Moment expected;
    };
    // Sums must be made on a continuous time line and then turned back into a day count. Day 0
    // less 18 hours is -0.75 as a plain sum, which would read as 30 December 18:00; the right
    // count is -1.25, 29 December 06:00.
    const Case cases[] = {
        {{2024, 2, 28, 0, 0, 0}, COleDateTimeSpan(1, 0, 0, 0), {2024, 2, 29, 0, 0, 0}},
        {{2023, 2, 28, 0, 0, 0}, COleDateTimeSpan(1, 0, 0, 0), {2023, 3, 1, 0, 0, 0}},
        {{1900, 2, 28, 12, 0, 0}, COleDateTimeSpan(1, 0, 0, 0), {1900, 3, 1, 12, 0, 0}},
        {{2024, 12, 31, 23, 30, 0}, COleDateTimeSpan(0, 1, 0, 0), {2025, 1, 1, 0, 30, 0}},
        {{2025, 1, 1, 0, 0, 0}, COleDateTimeSpan(0, 0, 0, -1), {2024, 12, 31, 23, 59, 59}},
        {{2024, 3, 31, 0, 0, 0}, COleDateTimeSpan(-31, 0, 0, 0), {2024, 2, 29, 0, 0, 0}},
        // Across day 0, where the day count changes how it reads.
        {{1899, 12, 30, 0, 0, 0}, COleDateTimeSpan(0, -18, 0, 0), {1899, 12, 29, 6, 0, 0}},
        {{1899, 12, 29, 6, 0, 0}, COleDateTimeSpan(0, 42, 0, 0), {1899, 12, 31, 0, 0, 0}},
        {{1899, 12, 28, 23, 0, 0}, COleDateTimeSpan(0, 2, 0, 0), {1899, 12, 29, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start.year << '-' << c.start.month << '-' << c.start.day << " + "
                                        << c.span.GetTotalDays());
        const COleDateTime sum = at(c.start) + c.span;
        expectParts(sum, c.expected);
        // The same moment set from its parts is the same value, not one a
        // rounding error away.
        EXPECT_EQ(sum, at(c.expected));
        // Exact comparisons again: taking the span off returns to the start, and the difference of
        // the two moments is the span itself.
        EXPECT_EQ(at(c.expected) - c.span, at(c.start));
        EXPECT_EQ(at(c.expected) - at(c.start), c.span);
    }
}

// One second is 1/86400 of a day, which binary fractions cannot hold exactly, so 60 plain
// additions could drift. The raw counts are compared exactly, which holds only if sums are brought
// back to the value that the parts give.
TEST(OleDateTimeArithmetic, RepeatedSmallStepsLeaveNoFloatingPointResidue)
{
    COleDateTime value(2024, 12, 31, 23, 59, 0);
    for (int i = 0; i < 60; ++i)
        value += COleDateTimeSpan(0, 0, 0, 1);
    expectParts(value, {2025, 1, 1, 0, 0, 0});
    EXPECT_EQ(value.m_dt(), COleDateTime(2025, 1, 1, 0, 0, 0).m_dt());

    // A third of a day is 28800 seconds, exactly 8 hours, although 1.0 / 3.0 itself is inexact.
    COleDateTime thirds(2024, 6, 1, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        thirds += COleDateTimeSpan(1.0 / 3.0);
    EXPECT_EQ(thirds.m_dt(), COleDateTime(2024, 6, 2, 0, 0, 0).m_dt());
}

// A status that is not valid passes into the result, whichever operand carries it; a null day
// stays null and does not become invalid.
TEST(OleDateTimeArithmetic, StatusesPropagateAndTheCalendarEdgeIsInvalid)
{
    const COleDateTime day(2024, 1, 1, 0, 0, 0);
    COleDateTime nullDay;
    nullDay.SetStatus(COleDateTime::null);
    COleDateTime invalidDay;
    invalidDay.SetStatus(COleDateTime::invalid);
    COleDateTimeSpan invalidSpan(1.0);
    invalidSpan.SetStatus(COleDateTimeSpan::invalid);

    EXPECT_EQ((nullDay + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
    EXPECT_EQ((invalidDay + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((day + invalidSpan).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((day - nullDay).GetStatus(), COleDateTimeSpan::null);
    EXPECT_EQ((invalidDay - day).GetStatus(), COleDateTimeSpan::invalid);

    // The sum would be midnight of 1 January 10000, the first moment past the calendar.
    EXPECT_EQ((COleDateTime(9999, 12, 31, 23, 0, 0) + COleDateTimeSpan(0, 1, 0, 0)).GetStatus(),
              COleDateTime::invalid);
    // One second before the earliest moment the calendar has.
    EXPECT_EQ((COleDateTime(100, 1, 1, 0, 0, 0) - COleDateTimeSpan(0, 0, 0, 1)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((day + COleDateTimeSpan(1.0e300)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTimeCompare, OrdersByMomentNotByRawDayCount)
{
    // -1.25 is 29 December 06:00, later than -1.0 (29 December 00:00).
    EXPECT_LT(COleDateTime(-1.0), COleDateTime(-1.25));
    // Negative zero is still day 0, midnight of 30 December.
    EXPECT_LT(COleDateTime(-1.25), COleDateTime(-0.0));
    EXPECT_LT(COleDateTime(-2.75), COleDateTime(-1.0));
    EXPECT_GT(COleDateTime(2024, 3, 1, 0, 0, 0), COleDateTime(2024, 2, 29, 23, 59, 59));
    EXPECT_LE(COleDateTime(2024, 3, 1, 0, 0, 0), COleDateTime(2024, 3, 1, 0, 0, 0));
    COleDateTime invalid(2024, 3, 1, 0, 0, 0);
    invalid.SetStatus(COleDateTime::invalid);
    // Both hold the same count, so only the status makes them differ.
    EXPECT_NE(invalid, COleDateTime(2024, 3, 1, 0, 0, 0));
}

// The length is rounded to whole seconds first and then split, with each part taking the sign of
// the whole: -1.5 days is -1 day and -12 hours. The last row is about 86 microseconds short of a
// day; without the rounding it would read 0 days 23:59:59.
TEST(OleDateTimeSpan, PartsTruncateTowardZeroAfterRoundingToTheSecond)
{
    struct Case {
        COleDateTimeSpan span;
        long days;
        int hours, minutes, seconds;
    };
    const Case cases[] = {
        {COleDateTimeSpan(1, 2, 3, 4), 1, 2, 3, 4},
        {COleDateTimeSpan(0, 0, 90, 0), 0, 1, 30, 0},
        {COleDateTimeSpan(-1.5), -1, -12, 0, 0},
        {COleDateTimeSpan(0, 1, -30, 0), 0, 0, 30, 0},
        {COleDateTimeSpan(1.0 - 1.0e-9), 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.GetTotalDays());
        EXPECT_EQ(c.span.GetDays(), c.days);
        EXPECT_EQ(c.span.GetHours(), c.hours);
        EXPECT_EQ(c.span.GetMinutes(), c.minutes);
        EXPECT_EQ(c.span.GetSeconds(), c.seconds);
    }
    // The total is not cut to the hours within a day, unlike GetHours().
    EXPECT_DOUBLE_EQ(COleDateTimeSpan(0, 36, 0, 0).GetTotalHours(), 36.0);
}

TEST(OleDateTimeParse, ReadsOrdinaryNumericDatesAndTimes)
{
    // Supplies the year where the text has none: "12/25" becomes 25 December 2026.
    testing_support::FakeClock clock(2026, 7, 4, 9, 0, 0);
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    testing_support::ScopedLocalClock useClock(clock);
    struct Case {
        const char* text;
        unsigned long flags;
        Moment expected;
    };
    const unsigned long dateOnly = COleDateTime::VAR_DATEVALUEONLY;
    const unsigned long timeOnly = COleDateTime::VAR_TIMEVALUEONLY;
    // Dates are month first unless the four-digit year leads. Two-digit years split between the
    // centuries: 24 is 2024 but 45 is 1945. A time alone falls on day 0, 30 December 1899, and so
    // does whatever the flags leave without a date; a date alone is midnight. 12 AM is hour 0 and
    // 12 PM is hour 12.
    const Case cases[] = {
        {"12/25/2024", 0, {2024, 12, 25, 0, 0, 0}},
        {"2024-12-25", 0, {2024, 12, 25, 0, 0, 0}},
        {"12-25-2024", 0, {2024, 12, 25, 0, 0, 0}},
        {"2/29/2024", 0, {2024, 2, 29, 0, 0, 0}},
        {"12/25/24", 0, {2024, 12, 25, 0, 0, 0}},
        {"1/2/45", 0, {1945, 1, 2, 0, 0, 0}},
        {"12/25", 0, {2026, 12, 25, 0, 0, 0}},
        {"  7:30 PM ", 0, {1899, 12, 30, 19, 30, 0}},
        {"7:30pm", 0, {1899, 12, 30, 19, 30, 0}},
        {"7 PM", 0, {1899, 12, 30, 19, 0, 0}},
        {"12:00 AM", 0, {1899, 12, 30, 0, 0, 0}},
        {"12:00 PM", 0, {1899, 12, 30, 12, 0, 0}},
        {"18:00:05", 0, {1899, 12, 30, 18, 0, 5}},
        {"2024-12-25 18:00", 0, {2024, 12, 25, 18, 0, 0}},
        {"2024-12-25T18:00:30", 0, {2024, 12, 25, 18, 0, 30}},
        {"12/25/2024 7:30 AM", 0, {2024, 12, 25, 7, 30, 0}},
        {"12/25/2024 7:30 AM", dateOnly, {2024, 12, 25, 0, 0, 0}},
        {"12/25/2024 7:30 AM", timeOnly, {1899, 12, 30, 7, 30, 0}},
        {"18:00", dateOnly, {1899, 12, 30, 0, 0, 0}},
        {"12/25/2024", timeOnly, {1899, 12, 30, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" flags " << c.flags);
        COleDateTime value;
        // Begins invalid, so that the valid status seen below can only come from the parse.
        value.SetStatus(COleDateTime::invalid);
        EXPECT_TRUE(value.ParseDateTime(c.text, c.flags));
        expectParts(value, c.expected);
    }
}

// Near misses of the accepted forms. The whole text has to fit, so trailing words or digits spoil
// a good date. "25/12/2024" is not tried again as day first, mixed separators are refused, and
// bare numbers such as "7" are neither date nor time.
TEST(OleDateTimeParse, RefusesAnythingElseAndKeepsTheOldDay)
{
    const char* const texts[] = {
        "", "   ", "7", "122524", "tomorrow", "12/25/2024 tomorrow", "2/30/2024", "2/29/2023", "13/01/2024",
        "25/12/2024", "12/25/10000", "24:00", "7:60", "13 PM", "0 AM", "7:30:61", "12/25/2024 7", "12/25-2024",
        "2024-12", "-12/25/2024", "12/25/2024 18:00 extra", "12/25/202412", "7:30 PMX", "12:00:00:00",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        COleDateTime value(2020, 5, 5, 5, 5, 5);
        const double before = value.m_dt();
        EXPECT_FALSE(value.ParseDateTime(text));
        EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(value.m_dt(), before);
    }
    COleDateTime value;
    EXPECT_FALSE(value.ParseDateTime(nullptr));
    EXPECT_EQ(value.GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTimeNow, ReadsTheLocalClockToTheSecond)
{
    testing_support::FakeClock clock(2024, 2, 29, 23, 59, 58, 999);
    testing_support::ScopedLocalClock useClock(clock);
    // The 999 milliseconds are dropped, not rounded; rounding would show 23:59:59.
    expectParts(COleDateTime::GetCurrentTime(), {2024, 2, 29, 23, 59, 58});
    // 58.999 plus 1.001 seconds is exactly 60, so the clock reaches midnight after the leap day.
    clock.advanceMs(1001);
    expectParts(COleDateTime::GetCurrentTime(), {2024, 3, 1, 0, 0, 0});
}
