/*
 * Checks the conversions PartsToTicks and TicksToParts, and PreciseTime and PreciseTimeSpan, which
 * hold a status and a signed 64-bit count of 100-nanosecond ticks. For moments the count is 0 at 1
 * January 1601. Small helpers build the inputs: dateParts() and ticksOf() lead from calendar parts
 * to ticks, momentAt() goes by way of a system time record, and span() shortens the span
 * constructor. The test of the current time installs a FakeClock first, and the test of moment
 * formats switches the process's time locale and puts it back at its end.
 */
#include "timevalue/PreciseTime.h"

#include "platform/Clock.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <string>

namespace {

// Passes out-of-range numbers on unchanged, which the carrying and refusal tests rely on. The
// weekday and the day of the year are left unset, as the way to ticks does not need them.
PreciseTimeParts dateParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int millisecond = 0, int microsecond = 0, int nanosecond = 0)
{
    PreciseTimeParts parts;
    parts.year = year;
    parts.month = month;
    parts.day = day;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    parts.millisecond = millisecond;
    parts.microsecond = microsecond;
    parts.nanosecond = nanosecond;
    return parts;
}

std::int64_t ticksOf(const PreciseTimeParts& parts)
{
    // A refused conversion writes nothing, so -1 would remain visible. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::int64_t ticks = -1;
    EXPECT_TRUE(PartsToTicks(parts, ticks));
    return ticks;
}

// The record's fields are 16 bits wide, so only numbers from 0 to 65535 survive the casts.
PreciseTime momentAt(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    platform::SystemTime record;
    record.wYear = static_cast<std::uint16_t>(year);
    record.wMonth = static_cast<std::uint16_t>(month);
    record.wDay = static_cast<std::uint16_t>(day);
    record.wHour = static_cast<std::uint16_t>(hour);
    record.wMinute = static_cast<std::uint16_t>(minute);
    record.wSecond = static_cast<std::uint16_t>(second);
    record.wMilliseconds = static_cast<std::uint16_t>(millisecond);
    PreciseTime moment;
    moment.FromSystemTime(record);
    return moment;
}

PreciseTimeSpan span(int days, int hours, int minutes, int seconds, int ms = 0, int us = 0, int ns = 0)
{
    return PreciseTimeSpan(days, hours, minutes, seconds, ms, us, ns);
}

// Here %s is the millisecond. The GNU C library's strftime reads %s as seconds since 1970, so the
// placeholder must be filled in before strftime sees the text.
const char* const kClockFormat = "%H:%M:%S.%s";

}  // namespace

TEST(PreciseTimeCalendar, PartsAndTicksConvertBothWays)
{
    struct Case {
        PreciseTimeParts parts;
        std::int64_t ticks;
        int dayOfWeek;
        int dayOfYear;
    };
    // 1970 lies 134774 days after 1601, and 134774 times 864000000000 ticks per day gives the
    // count in the second row. 1700 has no 29 February, so its 1 March is day 60. The last row is
    // one tick before 2025. Weekdays run from 1 for Sunday.
    const Case cases[] = {
        {dateParts(1601, 1, 1), 0, 2, 1},
        {dateParts(1970, 1, 1), 116444736000000000, 5, 1},
        {dateParts(2024, 2, 29, 12, 34, 56, 789), 133536836967890000, 5, 60},
        {dateParts(1700, 3, 1), 31292352000000000, 2, 60},
        {dateParts(2024, 12, 31, 23, 59, 59, 999, 999, 900), 133801631999999999, 3, 366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(ticksOf(c.parts), c.ticks);
        // Reads back from the expected count, not from the result above, so that an error in one
        // direction does not hide one in the other.
        const PreciseTimeParts back = TicksToParts(c.ticks);
        EXPECT_EQ(back.year, c.parts.year);
        EXPECT_EQ(back.month, c.parts.month);
        EXPECT_EQ(back.day, c.parts.day);
        EXPECT_EQ(back.hour, c.parts.hour);
        EXPECT_EQ(back.minute, c.parts.minute);
        EXPECT_EQ(back.second, c.parts.second);
        EXPECT_EQ(back.millisecond, c.parts.millisecond);
        EXPECT_EQ(back.microsecond, c.parts.microsecond);
        EXPECT_EQ(back.nanosecond, c.parts.nanosecond);
        EXPECT_EQ(back.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(back.dayOfYear, c.dayOfYear);
    }
}

TEST(PreciseTimeCalendar, DaysAndTimePartsCarryPastTheirRange)
{
    // 1700 is no leap year: the day after 28 February is 1 March.
    EXPECT_EQ(ticksOf(dateParts(1700, 2, 28)) + kTicksPerDay, ticksOf(dateParts(1700, 3, 1)));
    // February 2023 has 28 days, so day 31 is three days past its end: 3 March.
    EXPECT_EQ(ticksOf(dateParts(2023, 2, 31)), ticksOf(dateParts(2023, 3, 3)));
    // Day 0 is the day before the first, here the leap day.
    EXPECT_EQ(ticksOf(dateParts(2024, 3, 0)), ticksOf(dateParts(2024, 2, 29)));
    // 960 nanoseconds round to 10 ticks, a full microsecond, and the carry then runs through every
    // unit up to the year.
    EXPECT_EQ(ticksOf(dateParts(2024, 12, 31, 23, 59, 59, 999, 999, 960)), ticksOf(dateParts(2025, 1, 1)));
    EXPECT_EQ(ticksOf(dateParts(2024, 1, 1, 0, 90)), ticksOf(dateParts(2024, 1, 1, 1, 30)));
    // Every month of a common year ends the day before the next one begins.
    const int monthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        // December needs the next year spelled out, because month 13 is refused and not carried.
        const std::int64_t next = month < 12 ? ticksOf(dateParts(2023, month + 1, 1)) : ticksOf(dateParts(2024, 1, 1));
        EXPECT_EQ(ticksOf(dateParts(2023, month, monthLength[month - 1])) + kTicksPerDay, next) << "month " << month;
    }
    // Nanoseconds round to the nearest tick.
    const std::int64_t start = ticksOf(dateParts(2024, 1, 1));
    // 149 nanoseconds are 1.49 ticks and give 1; the half in 150 goes up to 2.
    EXPECT_EQ(ticksOf(dateParts(2024, 1, 1, 0, 0, 0, 0, 0, 149)) - start, 1);
    EXPECT_EQ(ticksOf(dateParts(2024, 1, 1, 0, 0, 0, 0, 0, 150)) - start, 2);
}

// Months do not carry, and negative times are refused although too large ones carry. Year 29001
// would still fit into 64 bits, so a limit on the year refuses it. Year -29000 is within that
// limit but some 30600 years before 1601, about 9.66e18 ticks, more than the 9.22e18 a signed
// count can hold.
TEST(PreciseTimeCalendar, PartsOutsideTheCountFailAndWriteNothing)
{
    const PreciseTimeParts cases[] = {
        dateParts(29001, 1, 1), dateParts(-29001, 1, 1), dateParts(-29000, 1, 1), dateParts(2024, 0, 1),
        dateParts(2024, 13, 1), dateParts(2024, 1, 1, -1),  dateParts(2024, 1, 1, 0, 0, 0, -1),
    };
    for (const PreciseTimeParts& parts : cases) {
        SCOPED_TRACE(testing::Message() << parts.year << '-' << parts.month << " h" << parts.hour);
        // An arbitrary mark that shows whether a refused call wrote to its output.
        std::int64_t ticks = 42;
        EXPECT_FALSE(PartsToTicks(parts, ticks));
        EXPECT_EQ(ticks, 42);
    }
    std::int64_t ticks = 0;
    EXPECT_TRUE(PartsToTicks(dateParts(29000, 12, 31, 23, 59, 59, 999), ticks));
    EXPECT_EQ(TicksToParts(ticks).year, 29000);
}

// The sign is dropped before the split, so minus one hour reads as hour 1.
TEST(PreciseTimeCalendar, TicksToPartsReadsTheMagnitudeOfAnyCount)
{
    EXPECT_EQ(TicksToParts(-kTicksPerHour).hour, 1);
    // The smallest negative count is one tick, not the largest count.
    EXPECT_EQ(TicksToParts(-1).year, 1601);
    EXPECT_EQ(TicksToParts(-1).nanosecond, 100);
    // The magnitude of INT64_MIN is 2^63, one more than a signed 64-bit number can hold, so it
    // cannot be had by simply negating. It is about 29227 years, which lands in year 30828.
    const PreciseTimeParts extreme = TicksToParts(INT64_MIN);
    EXPECT_GT(extreme.year, 30000);
    EXPECT_GE(extreme.dayOfWeek, 1);
    EXPECT_LE(extreme.dayOfWeek, 7);
}

TEST(PreciseTimeMoment, TakesTheSystemTimeRecordOrBecomesInvalid)
{
    const PreciseTime moment = momentAt(2024, 2, 29, 12, 34, 56, 789);
    EXPECT_EQ(moment.GetStatus(), PreciseTimeStatus::Valid);
    EXPECT_EQ(moment.GetTicks(), 133536836967890000);

    // Starts valid with a known count, to show that a refused record changes the status and leaves
    // the ticks alone.
    PreciseTime kept(PreciseTimeStatus::Valid, 1234);
    platform::SystemTime farFuture;
    farFuture.wYear = 30000;
    kept.FromSystemTime(farFuture);
    EXPECT_EQ(kept.GetStatus(), PreciseTimeStatus::Invalid);
    EXPECT_EQ(kept.GetTicks(), 1234);
    EXPECT_EQ(kept.Format(kClockFormat), "");

    PreciseTime null(PreciseTimeStatus::Null, 1234);
    EXPECT_EQ(null.Format(kClockFormat), "");
}

TEST(PreciseTimeMoment, NowReadsTheLocalClock)
{
    testing_support::FakeClock clock(2025, 12, 31, 23, 59, 59, 999);
    testing_support::ScopedLocalClock useClock(clock);
    EXPECT_EQ(PreciseTime::Now().Format("%Y-%m-%d %H:%M:%S.%s"), "2025-12-31 23:59:59.999");
    // One millisecond carries through every part into the new year.
    clock.advanceMs(1);
    EXPECT_EQ(PreciseTime::Now().Format("%Y-%m-%d %H:%M:%S.%s"), "2026-01-01 00:00:00.000");
}

TEST(PreciseTimeMoment, FormatFillsSubSecondPlaceholdersThenStrftime)
{
    const char* saved = std::setlocale(LC_TIME, nullptr);
    // Copied now, because the next setlocale call may overwrite the text behind the pointer.
    const std::string savedLocale = saved ? saved : "C";
    std::setlocale(LC_TIME, "C");

    PreciseTimeParts parts = dateParts(2024, 2, 29, 14, 3, 27, 5, 7, 300);
    const PreciseTime moment(PreciseTimeStatus::Valid, ticksOf(parts));
    struct Case {
        const char* format;
        const char* expected;
    };
    // %u and %n are the microsecond and nanosecond here, not strftime's weekday number and
    // newline, and # drops the leading zeros. A doubled percent sign has to be taken as a pair: in
    // "%%s" the second one does not start a placeholder, so the result is a literal "%s".
    const Case cases[] = {
        // The millisecond keeps its leading zeros, or .5 would read as half
        // a second.
        {kClockFormat, "14:03:27.005"},
        {"%#s", "5"},
        {"%s|%s", "005|005"},
        {"%u %#u %n %#n", "007 7 300 300"},
        {"%A %d %B %Y, day %j", "Thursday 29 February 2024, day 060"},
        {"100%% at %s", "100% at 005"},
        {"%%s", "%s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(moment.Format(c.format), c.expected);
    }
    EXPECT_EQ(PreciseTime(PreciseTimeStatus::Valid, ticksOf(dateParts(2024, 1, 1, 14, 3, 27, 500))).Format(kClockFormat),
              "14:03:27.500");
    EXPECT_EQ(moment.Format(nullptr), "");

    // Reached even after a failed check, because the checks above are EXPECT. An ASSERT would
    // return early and leave the changed locale to later tests.
    std::setlocale(LC_TIME, savedLocale.c_str());
}

TEST(PreciseTimeSpanParts, BuildsTicksFromMixedAndOutOfRangeParts)
{
    struct Case {
        PreciseTimeSpan span;
        std::int64_t ticks;
    };
    // Parts of either sign are summed into one count: 5 ms, 6 us and 700 ns are 50000 + 60 + 7 =
    // 50067 ticks. Nanoseconds round half away from zero, so -150 gives -2 as 150 gives 2. INT_MAX
    // nanoseconds would overflow an int if the rounding half were added before widening. Ten
    // million days, 8.64e18 ticks, still fit.
    const Case cases[] = {
        {span(0, 0, 0, 0, 100), 1000000},
        {span(0, 0, 90, 0), span(0, 1, 30, 0).GetTicks()},
        {span(0, 1, -30, 0), 30 * kTicksPerMinute},
        {span(1, 2, 3, 4, 5, 6, 700), kTicksPerDay + 2 * kTicksPerHour + 3 * kTicksPerMinute + 4 * kTicksPerSecond + 50067},
        {span(0, 0, 0, 0, 0, 0, 149), 1},
        {span(0, 0, 0, 0, 0, 0, 150), 2},
        {span(0, 0, 0, 0, 0, 0, -149), -1},
        {span(0, 0, 0, 0, 0, 0, -150), -2},
        {span(0, 0, 0, 0, 0, 0, INT_MAX), 21474836},
        {span(-10000000, 0, 0, 0), -10000000 * kTicksPerDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(c.span.GetStatus(), PreciseTimeStatus::Valid);
        EXPECT_EQ(c.span.GetTicks(), c.ticks);
    }
    EXPECT_EQ(span(0, 0, 90, 0), span(0, 1, 30, 0));
}

// Eleven million days are about 9.5e18 ticks, just over the limit of 9.22e18, and INT_MIN days are
// far beyond it. Both must be noticed, not wrapped round to a plausible length, and leave the
// ticks at 0.
TEST(PreciseTimeSpanParts, LengthsBeyondTheCountAreInvalid)
{
    for (const PreciseTimeSpan& tooLong : {span(11000000, 0, 0, 0), span(INT_MIN, INT_MIN, INT_MIN, 0)}) {
        EXPECT_EQ(tooLong.GetStatus(), PreciseTimeStatus::Invalid);
        EXPECT_EQ(tooLong.GetTicks(), 0);
    }
}

TEST(PreciseTimeSpanParts, PartsTruncateTowardZero)
{
    struct Case {
        PreciseTimeSpan span;
        int days, milliseconds, microseconds, nanoseconds;
    };
    // Each part is what remains below the next larger unit and keeps the sign of the whole. The
    // last row is one tick short of minus a day: no full day yet, and -999, -999 and -900 below
    // the second.
    const Case cases[] = {
        {span(1, 2, 3, 4, 5, 6, 700), 1, 5, 6, 700},
        {span(0, 0, -90, 0), 0, 0, 0, 0},
        {span(-1, 0, 0, -1, -500, -7, -800), -1, -500, -7, -800},
        {PreciseTimeSpan(PreciseTimeStatus::Valid, -kTicksPerDay + 1), 0, -999, -999, -900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span.GetTicks());
        EXPECT_EQ(c.span.GetDays(), c.days);
        EXPECT_EQ(c.span.GetMilliseconds(), c.milliseconds);
        EXPECT_EQ(c.span.GetMicroseconds(), c.microseconds);
        EXPECT_EQ(c.span.GetNanoseconds(), c.nanoseconds);
    }
}

// The text carries no sign: minus 90 minutes shows as 01:30:00. %H stays within the day, so a
// length of a day or more needs %D to be shown in full.
TEST(PreciseTimeSpanFormat, ShowsTheLengthWithinItsDayAndWholeDaysApart)
{
    struct Case {
        PreciseTimeSpan span;
        const char* format;
        const char* expected;
    };
    // 200 ticks are 20 microseconds. Five seconds less that is 4.99998 seconds, and the
    // millisecond is cut off, not rounded, so it shows as 4.999.
    const PreciseTimeSpan step(PreciseTimeStatus::Valid, 200);
    const Case cases[] = {
        {span(0, 14, 3, 27, 5), kClockFormat, "14:03:27.005"},
        // What the countdown shows with 5 seconds left.
        {span(0, 0, 0, 5) - step, kClockFormat, "00:00:04.999"},
        {span(0, 0, -90, 0), kClockFormat, "01:30:00.000"},
        {span(0, 0, 0, -1, -500), kClockFormat, "00:00:01.500"},
        {span(1, 2, 3, 0), "%D|%#D|%H|%M", "1|1|02|03"},
        {span(-3, -2, 0, 0), "%D %H", "3 02"},
        {span(0, 0, 0, 0, 7), "%s and %s", "007 and 007"},
        {span(0, 0, 0, 0, 7), "%#s", "7"},
        {span(0, 0, 0, 0, 0, 42, 300), "%u %#u %n %#n", "042 42 300 300"},
        {span(0, 23, 59, 59, 999, 999, 900), "%H:%M:%S.%s%u%n", "23:59:59.999999900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " on " << c.span.GetTicks());
        EXPECT_EQ(c.span.Format(c.format), c.expected);
    }
    EXPECT_EQ(span(0, 1, 0, 0).Format(nullptr), "");
    EXPECT_EQ(PreciseTimeSpan(PreciseTimeStatus::Null, 5).Format(kClockFormat), "");
    EXPECT_EQ(PreciseTimeSpan(PreciseTimeStatus::Invalid, 5).Format(kClockFormat), "");
}

TEST(PreciseTimeSpanArithmetic, DifferencePropagatesNullBeforeInvalid)
{
    const PreciseTimeSpan valid(PreciseTimeStatus::Valid, 10);
    const PreciseTimeSpan invalid(PreciseTimeStatus::Invalid, 10);
    const PreciseTimeSpan null(PreciseTimeStatus::Null, 10);
    struct Case {
        PreciseTimeSpan left, right;
        PreciseTimeSpan expected;
    };
    // Null on one side outranks invalid on the other. The last rows probe the edge of the count: 0
    // - INT64_MIN is 2^63 and does not fit, but -1 - INT64_MIN is exactly INT64_MAX and does. A
    // check that refused INT64_MIN outright, or negated it first, would get the last row wrong.
    const Case cases[] = {
        {PreciseTimeSpan(PreciseTimeStatus::Valid, 3), valid, PreciseTimeSpan(PreciseTimeStatus::Valid, -7)},
        {null, valid, PreciseTimeSpan(PreciseTimeStatus::Null, 0)},
        {valid, null, PreciseTimeSpan(PreciseTimeStatus::Null, 0)},
        {invalid, null, PreciseTimeSpan(PreciseTimeStatus::Null, 0)},
        {invalid, valid, PreciseTimeSpan(PreciseTimeStatus::Invalid, 0)},
        {valid, invalid, PreciseTimeSpan(PreciseTimeStatus::Invalid, 0)},
        {PreciseTimeSpan(PreciseTimeStatus::Valid, INT64_MAX), PreciseTimeSpan(PreciseTimeStatus::Valid, -1),
         PreciseTimeSpan(PreciseTimeStatus::Invalid, 0)},
        {PreciseTimeSpan(PreciseTimeStatus::Valid, 0), PreciseTimeSpan(PreciseTimeStatus::Valid, INT64_MIN),
         PreciseTimeSpan(PreciseTimeStatus::Invalid, 0)},
        {PreciseTimeSpan(PreciseTimeStatus::Valid, -1), PreciseTimeSpan(PreciseTimeStatus::Valid, INT64_MIN),
         PreciseTimeSpan(PreciseTimeStatus::Valid, INT64_MAX)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left.GetTicks() << " - " << c.right.GetTicks());
        const PreciseTimeSpan difference = c.left - c.right;
        EXPECT_EQ(difference.GetStatus(), c.expected.GetStatus());
        // A result that is not valid has 0 ticks, not the 10 of its operands.
        EXPECT_EQ(difference.GetTicks(), c.expected.GetTicks());
    }
}

// Two spans can be unequal while neither is less than the other, so "not less either way" must not
// be taken to mean equal.
TEST(PreciseTimeSpanArithmetic, EqualityWeighsStatusButOrderingOnlyTicks)
{
    const PreciseTimeSpan valid(PreciseTimeStatus::Valid, 100);
    const PreciseTimeSpan invalid(PreciseTimeStatus::Invalid, 100);
    EXPECT_NE(valid, invalid);
    EXPECT_FALSE(valid < invalid);
    EXPECT_FALSE(invalid < valid);
    EXPECT_LT(span(0, 0, -1, 0), span(0, 0, 0, 0, 1));
    EXPECT_LT(span(0, 0, 0, 0, 99), span(0, 0, 0, 0, 100));
    EXPECT_FALSE(span(0, 0, 0, 0, 100) < span(0, 0, 0, 0, 100));
}
