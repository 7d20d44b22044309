/*
 * Checks how typed English phrases such as "next friday" or "half past 6" become dates and times,
 * with the clock held at a chosen moment so that a relative phrase has one right answer. Most
 * cases are rows of phrase and expected text handed to one helper, which puts the fake clock in
 * place, parses into a fresh value and compares. The later tests call the parser directly, because
 * they set hour rules, use the separate phrase readers, look at the stored number after a failed
 * read, or feed in texts with no fixed result. Wherever a result depends on today, the clock must
 * be in place before the parse.
 */
#include "timevalue/OleDateTimeEx.h"

#include "DateText.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using testing_support::FakeClock;
using testing_support::ScopedLocalClock;

namespace {

// What a phrase should give: a date and time, "invalid" for a phrase that
// is understood but names no date, or nullptr for one that is not understood.
struct Phrase {
    const char* typed;
    // A phrase that gives just a time of day is expected on 1899-12-30, the day zero of OLE dates,
    // so 7:30 PM is written "1899-12-30 19:30:00".
    const char* expected;
};

// Runs a whole table against one moment. The flags go unchanged to the parser, and zero asks for
// neither half in particular.
void expectPhrases(const FakeClock& now, const std::vector<Phrase>& phrases, unsigned long flags = 0)
{
    // Has to outlive the loop: the fake time counts while this object is in scope, and the phrases
    // are worked out from it.
    ScopedLocalClock useClock(now);
    for (const Phrase& phrase : phrases) {
        // The checks below are shared by all rows, so a failure would not say which phrase caused
        // it without this trace.
        SCOPED_TRACE(std::string("\"") + phrase.typed + "\"");
        // Made anew for each phrase, so a date left by one row cannot make the next one pass.
        COleDateTimeEx value;
        const bool parsed = value.ParseDateTime(phrase.typed, flags);
        // With nullptr the parse must return false and also leave the value invalid; one without
        // the other fails the row.
        if (phrase.expected == nullptr) {
            EXPECT_FALSE(parsed);
            EXPECT_FALSE(value.IsValid());
        } else {
            // Rows expecting "invalid" come through here too: the parser must return true for
            // them, and it is the text of the value that says "invalid".
            EXPECT_TRUE(parsed);
            EXPECT_EQ(text(value), phrase.expected);
        }
    }
}

}  // namespace

TEST(DateTimeExPhrase, ReadsEveryFamilyOnAFriday)
{
    // The time is deliberately not midnight: it shows which phrases keep the clock time and which
    // drop it.
    const FakeClock friday(2024, 3, 15, 10, 30);
    // Phrases counted in days or weeks from now keep 10:30, while holidays, months and years give
    // midnight. An offset takes its time from the phrase it starts from, so "3 days from
    // christmas" is at midnight and "3 DAYS FROM T" at 10:30. Nested offsets resolve from the
    // inside out: in "2 days after 3 weeks from next friday", next friday is 22 March, three weeks
    // on is 12 April, and two more days give 14 April. In short forms like N6 and L7 the weekdays
    // count from Sunday as 1, so 6 is Friday and 7 is Saturday.
    expectPhrases(friday, {
        // Plain numeric texts never reach the phrases.
        {"12/25/2024", "2024-12-25 00:00:00"},
        {"7:30 PM", "1899-12-30 19:30:00"},
        {"7 p.m.", "1899-12-30 19:00:00"},
        // Digits run together.
        {"122524", "2024-12-25 00:00:00"},
        {"12252024", "2024-12-25 00:00:00"},
        // No 13th month, so it is read as an hour, held at 23.
        {"133124", "1899-12-30 23:00:00"},
        // Whole phrases, typed in full or short.
        {"today", "2024-03-15 10:30:00"},
        {"  T ", "2024-03-15 10:30:00"},
        {"Now", "2024-03-15 10:30:00"},
        {"Y", "2024-03-14 10:30:00"},
        {"day before yesterday", "2024-03-13 10:30:00"},
        {"TM", "2024-03-16 10:30:00"},
        {"DT", "2024-03-17 10:30:00"},
        {"next   week", "2024-03-22 10:30:00"},
        {"LW", "2024-03-08 10:30:00"},
        {"Christmas", "2024-12-25 00:00:00"},
        {"x-mas", "2024-12-25 00:00:00"},
        {"x mass eve", "2024-12-24 00:00:00"},
        {"NY", "2025-01-01 00:00:00"},
        {"NYE", "2024-12-31 00:00:00"},
        {"H", "2024-10-31 00:00:00"},
        {"fourth of july", "2024-07-04 00:00:00"},
        {"E", "2024-03-31 00:00:00"},
        {"GF", "2024-03-29 00:00:00"},
        {"AW", "2024-02-14 00:00:00"},
        {"veteran day", "2024-11-11 00:00:00"},
        {"MD", "2024-05-27 00:00:00"},
        {"LD", "2024-09-02 00:00:00"},
        {"CD", "2024-10-14 00:00:00"},
        {"TH", "2024-11-28 00:00:00"},
        {"president's day", "2025-02-17 00:00:00"},
        {"next year", "2025-03-15 00:00:00"},
        {"this past year", "2023-03-15 00:00:00"},
        {"friday", "2024-03-22 10:30:00"},
        {"N6", "2024-03-22 10:30:00"},
        {"last friday", "2024-03-08 10:30:00"},
        {"this past monday", "2024-03-11 10:30:00"},
        {"sunday", "2024-03-17 10:30:00"},
        {"L7", "2024-03-09 10:30:00"},
        {"a day ago", "2024-03-14 10:30:00"},
        {"days from now", "2024-03-16 10:30:00"},
        // Counted from now.
        {"3 days ago", "2024-03-12 10:30:00"},
        {"10 days from now", "2024-03-25 10:30:00"},
        {"2 weeks ago", "2024-03-01 10:30:00"},
        {"1 week from now", "2024-03-22 10:30:00"},
        {"a month ago", "2024-02-15 00:00:00"},
        {"2 months ago", "2024-01-15 00:00:00"},
        {"month from now", "2024-04-15 00:00:00"},
        {"3 months from now", "2024-06-15 00:00:00"},
        {"one year ago", "2023-03-15 00:00:00"},
        {"2 years from now", "2026-03-15 00:00:00"},
        // N-th weekday of a month, this year's while it lies ahead.
        {"1st monday in april", "2024-04-01 00:00:00"},
        {"THIRD THURSDAY IN NOV", "2024-11-21 00:00:00"},
        {"5 friday in march", "2024-03-29 00:00:00"},
        {"2nd sunday in march", "2025-03-09 00:00:00"},
        {"fifth sunday in february", nullptr},
        {"first monday in smarch", nullptr},
        // Offsets from another phrase, nested.
        {"3 days from christmas", "2024-12-28 00:00:00"},
        {"2 days before easter", "2024-03-29 00:00:00"},
        {"1 months after new years", "2025-02-01 00:00:00"},
        {"1 years before xmas", "2023-12-25 00:00:00"},
        {"3 DAYS FROM T", "2024-03-18 10:30:00"},
        {"2 days after 3 weeks from next friday", "2024-04-14 10:30:00"},
        {"2 days after groundhog day", nullptr},
        // Sums and differences.
        {"today + 3", "2024-03-18 10:30:00"},
        {"3 + today", "2024-03-18 10:30:00"},
        {"TODAY+3", "2024-03-18 10:30:00"},
        {"today plus 3 days", "2024-03-18 10:30:00"},
        {"next friday - 1", "2024-03-21 10:30:00"},
        {"christmas minus 2 weeks", "2024-12-11 00:00:00"},
        {"today + tomorrow", nullptr},
        // Counted weekdays.
        {"2 fridays ago", "2024-03-01 10:30:00"},
        {"0 sundays ago", "2024-03-14 10:30:00"},
        {"1 mondays from now", "2024-03-18 10:30:00"},
        {"2 mondays from today", "2024-03-25 10:30:00"},
        // Holidays next and last, and of a given year.
        {"next easter", "2024-03-31 00:00:00"},
        {"NEXT TH", "2024-11-28 00:00:00"},
        {"last christmas", "2023-12-25 00:00:00"},
        {"last thanksgiving", "2023-11-23 00:00:00"},
        {"this past halloween", "2023-10-31 00:00:00"},
        {"next groundhog day", nullptr},
        {"christmas 2030", "2030-12-25 00:00:00"},
        {"memorial day 2015", "2015-05-25 00:00:00"},
        {"easter 1981", "1981-04-19 00:00:00"},
        {"christmas 10000", nullptr},
        // Plain counts.
        {"in 10 days", "2024-03-25 10:30:00"},
        {"2 weeks", "2024-03-29 10:30:00"},
        {"in 3 months", "2024-06-15 00:00:00"},
        {"1 years", "2025-03-15 00:00:00"},
        {"99999999999 years", "invalid"},
        // Times of day.
        {"noon", "1899-12-30 12:00:00"},
        {"midnight", "1899-12-30 00:00:00"},
        {"3", "1899-12-30 15:00:00"},
        {"0645", "1899-12-30 18:45:00"},
        {"1130", "1899-12-30 11:30:00"},
        {"999", "invalid"},
        {"half past 6", "1899-12-30 18:30:00"},
        {"10 minutes till noon", "1899-12-30 11:50:00"},
        {"20 past 7", "1899-12-30 07:20:00"},
        {"5 o'clock", "1899-12-30 17:00:00"},
        {"15 minutes from now", "2024-03-15 10:45:00"},
        {"2 hours ago", "2024-03-15 08:30:00"},
        {"59 minutes past 3", nullptr},
        {"10 minutes till teatime", nullptr},
    });
}

TEST(DateTimeExPhrase, RollsHolidaysOverOnlyWhereTheyShould)
{
    // Christmas is a day past, yet its bare name still gives this year's date, and so "2 weeks
    // after christmas" is 8 January 2025 and not a year later. "next" is what moves it to 2025.
    // Thanksgiving, also past, rolls over by its bare name.
    const FakeClock boxingDay(2024, 12, 26, 9, 0);
    expectPhrases(boxingDay, {
        {"christmas", "2024-12-25 00:00:00"},
        {"christmas eve", "2024-12-24 00:00:00"},
        {"next christmas", "2025-12-25 00:00:00"},
        {"last christmas", "2024-12-25 00:00:00"},
        {"2 weeks after christmas", "2025-01-08 00:00:00"},
        {"new years", "2025-01-01 00:00:00"},
        {"thanksgiving", "2025-11-27 00:00:00"},
    });

    // At eight in the morning the holiday's midnight already lies behind, so the bare name gives
    // 2025 and "last" gives today.
    const FakeClock independenceDay(2024, 7, 4, 8, 0);
    expectPhrases(independenceDay, {
        {"july 4th", "2025-07-04 00:00:00"},
        {"J4", "2025-07-04 00:00:00"},
        {"next independence day", "2025-07-04 00:00:00"},
        {"last july fourth", "2024-07-04 00:00:00"},
        {"1 year from now", "2025-07-04 00:00:00"},
    });
    // One minute before the holiday begins it is still ahead, so this year's date stands.
    expectPhrases(FakeClock(2024, 7, 3, 23, 59), {{"july 4th", "2024-07-04 00:00:00"}});
    expectPhrases(FakeClock(2024, 7, 5), {{"july 4th", "2025-07-04 00:00:00"}});

    // Easter's date is computed per year, so rolling over changes month and day as well: 31 March
    // 2024 becomes 20 April 2025, and Good Friday follows two days before it. A year given in the
    // phrase switches the rolling off. A weekday name said on that same weekday skips today, in
    // both directions: 7 April for "sunday", 24 March for "last sunday".
    const FakeClock easterSunday(2024, 3, 31, 12, 0);
    expectPhrases(easterSunday, {
        {"easter", "2025-04-20 00:00:00"},
        {"next easter", "2025-04-20 00:00:00"},
        {"last easter", "2024-03-31 00:00:00"},
        {"good friday", "2025-04-18 00:00:00"},
        {"easter 2024", "2024-03-31 00:00:00"},
        {"sunday", "2024-04-07 12:00:00"},
        {"last sunday", "2024-03-24 12:00:00"},
        {"2 sundays ago", "2024-03-17 12:00:00"},
        {"0 sundays ago", "2024-03-30 12:00:00"},
    });

    // The day before Halloween, this year's has not come yet, so "last" reaches back to 2023. On
    // the day itself, in the next check, its midnight has passed and "last" means today.
    expectPhrases(FakeClock(2024, 10, 30, 10, 0), {{"last halloween", "2023-10-31 00:00:00"}});
    expectPhrases(FakeClock(2024, 10, 31, 10, 0), {{"last halloween", "2024-10-31 00:00:00"}});

    // A May with four Mondays followed by one with five.
    expectPhrases(FakeClock(2015, 6, 1), {{"memorial day", "2016-05-30 00:00:00"}});
}

TEST(DateTimeExPhrase, InItsFirstSecondAHolidayIsNowNotGoneBy)
{
    // A holiday's date is its midnight and the reader takes "now" to the
    // whole second, so through the day's first second the holiday is now:
    // its name alone still means today, while "next" means the one after
    // now, as it does for the rest of the day. Later that day the name
    // alone means next year's (see above).
    struct Case {
        // The year is not part of a case; the loop sets the clock to 2024 for all of them, which
        // the expected dates rely on.
        int month, day;
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {7, 4, "july 4th", "2024-07-04 00:00:00"},
        {3, 31, "easter", "2024-03-31 00:00:00"},
        {5, 27, "memorial day", "2024-05-27 00:00:00"},
        {11, 11, "veterans day", "2024-11-11 00:00:00"},
        {9, 2, "labor day", "2024-09-02 00:00:00"},
        {10, 14, "columbus day", "2024-10-14 00:00:00"},
        {11, 28, "thanksgiving", "2024-11-28 00:00:00"},
        {2, 19, "presidents day", "2024-02-19 00:00:00"},
        {4, 1, "1st monday in april", "2024-04-01 00:00:00"},
        {7, 4, "next independence day", "2025-07-04 00:00:00"},
        {3, 31, "next easter", "2025-04-20 00:00:00"},
    };
    // The clock stands at 00:00:00.999, the end of the first second. If the milliseconds were
    // kept, now would be later than the holiday's midnight and the bare names would jump to 2025.
    for (const Case& c : cases)
        expectPhrases(FakeClock(2024, c.month, c.day, 0, 0, 0, 999), {{c.typed, c.expected}});
}

TEST(DateTimeExPhrase, CountsAcrossTheLeapDay)
{
    // 29 February is the day on which month and year arithmetic can land on a date that does not
    // exist.
    const FakeClock leapDay(2024, 2, 29, 14, 15);
    // Two ways of adding a year differ here. "next year" keeps day and month, and 29 February 2025
    // makes the value invalid though the phrase is understood; "1 year from now" carries the extra
    // day over to 1 March. The Thursdays of February 2024 are the 1st, 8th, 15th, 22nd and 29th,
    // so the fifth is today and its midnight is past; 2025 has none to offer instead.
    expectPhrases(leapDay, {
        {"tomorrow", "2024-03-01 14:15:00"},
        // Understood, but 29 February 2025 does not exist.
        {"next year", "invalid"},
        {"last year", "invalid"},
        {"1 month from now", "2024-03-29 00:00:00"},
        {"1 year from now", "2025-03-01 00:00:00"},
        {"1 year ago", "2023-01-29 00:00:00"},
        {"in 4 years", "2028-02-29 00:00:00"},
        // This year's has begun and next year's February has four.
        {"fifth thursday in february", nullptr},
    });
}

TEST(DateTimeExPhrase, KeepsToTheHalfTheFlagsAskFor)
{
    const FakeClock friday(2024, 3, 15, 10, 30);
    // Asking for the date half drops a typed time, so "12/25/2024 7:30 PM" comes out at midnight,
    // and a text that is nothing but a time is not understood. "tomorrow" still carries the
    // clock's 10:30.
    expectPhrases(friday, {
        {"tomorrow", "2024-03-16 10:30:00"},
        {"christmas", "2024-12-25 00:00:00"},
        {"12/25/2024 7:30 PM", "2024-12-25 00:00:00"},
        {"7:30 PM", nullptr},
        {"3", nullptr},
    }, COleDateTime::VAR_DATEVALUEONLY);
    // In the time half "now" is still accepted, and with its date, while "tomorrow" is refused.
    expectPhrases(friday, {
        {"half past 6", "1899-12-30 18:30:00"},
        {"7 p.m.", "1899-12-30 19:00:00"},
        {"now", "2024-03-15 10:30:00"},
        {"tomorrow", nullptr},
    }, COleDateTime::VAR_TIMEVALUEONLY);
}

// Covers how an hour typed without AM or PM is placed in the morning or the evening, which depends
// on the rule number and, for some rules, on the first hour.
TEST(DateTimeExPhrase, ReadsBareHoursByTheHourRule)
{
    const FakeClock morning(2024, 3, 15, 10, 30);
    ScopedLocalClock useClock(morning);
    struct Case {
        int rule;
        int firstHour;
        const char* typed;
        const char* expected;
    };
    // Under rule 0 hours below the first hour go to the evening: with 7, "6" is 18:00 but "7"
    // stays 07:00. Rule 1 sends 9 to 21:00 and leaves 10 and 11 alone, leading zero or not. Under
    // rule 2 a leading zero keeps the morning, so with 8 as first hour "730" is 19:30 and "0730"
    // is 07:30. Rule 3 takes the hour as typed. The "30" row is too large for an hour and is held
    // at 23.
    const Case cases[] = {
        {0, 7, "6", "18:00"}, {0, 7, "7", "07:00"}, {0, 7, "645", "18:45"}, {0, 7, "1130", "11:30"},
        {0, 7, "30", "23:00"},
        {1, 7, "9", "21:00"}, {1, 7, "11", "11:00"}, {1, 7, "930", "21:30"}, {1, 7, "0930", "21:30"},
        {1, 7, "1030", "10:30"},
        {2, 8, "7", "19:00"}, {2, 8, "9", "09:00"}, {2, 8, "730", "19:30"}, {2, 8, "0730", "07:30"},
        {3, 7, "3", "03:00"}, {3, 7, "330", "03:30"},
    };
    for (const Case& c : cases) {
        COleDateTimeEx value;
        // Both settings must be in place before the parse, which reads the bare hour by them.
        value.SetHourRule(c.rule);
        value.SetFirstHour(c.firstHour);
        EXPECT_TRUE(value.ParseDateTime(c.typed, COleDateTime::VAR_TIMEVALUEONLY));
        // Formats the hour and minute alone, so the date part plays no role in the comparison.
        EXPECT_EQ(value.Format("%H:%M"), c.expected) << "rule " << c.rule << ": " << c.typed;
    }
}

TEST(DateTimeExPhrase, PhraseReadersCanBeCalledOnTheirOwn)
{
    const FakeClock friday(2024, 3, 15, 10, 30);
    ScopedLocalClock useClock(friday);
    // Being const, it shows that the readers work on a constant object: what they find goes into
    // the separate result.
    const COleDateTimeEx value;
    COleDateTime result;
    EXPECT_TRUE(value.ParseDatePhrase("12252024", result));
    EXPECT_EQ(text(result), "2024-12-25 00:00:00");
    EXPECT_TRUE(value.ParseDatePhrase("next friday", result));
    EXPECT_EQ(text(result), "2024-03-22 10:30:00");
    // "noon" is refused by the date reader and taken by the time reader, and ParseDateOrTime below
    // accepts it as well.
    EXPECT_FALSE(value.ParseDatePhrase("noon", result));
    EXPECT_TRUE(value.ParseTimePhrase("noon", result));
    EXPECT_EQ(text(result), "1899-12-30 12:00:00");
    EXPECT_TRUE(value.ParseDateOrTime("noon", result));
}

TEST(DateTimeExPhrase, TextItCannotReadLeavesTheOldDateMarkedInvalid)
{
    const FakeClock friday(2024, 3, 15, 10, 30);
    ScopedLocalClock useClock(friday);
    // Besides blanks and unknown words, these are pieces of the grammar cut off before the part
    // they need, such as "3 DAYS FROM" with nothing to count from.
    for (const char* typed : {"", "   ", "blah", "3 bananas", "!!!", "next", "PLUS", "+", "HALF PAST",
                              "1ST SUNDAY IN", "DAYS FROM", "3 DAYS FROM", "O'CLOCK"}) {
        // Starts from a real date, so that both a changed number and a status left valid would
        // show up.
        COleDateTimeEx value(COleDateTime(2020, 1, 1, 8, 0, 0));
        const double before = value.m_dt();
        EXPECT_FALSE(value.ParseDateTime(typed)) << '"' << typed << '"';
        EXPECT_FALSE(value.IsValid()) << '"' << typed << '"';
        // Exact equality of doubles is right here: a failed parse must leave the stored number
        // untouched, not compute it again.
        EXPECT_EQ(value.m_dt(), before) << '"' << typed << '"';
    }
    COleDateTimeEx value;
    EXPECT_FALSE(value.ParseDateTime(nullptr));
}

TEST(DateTimeExPhrase, SurvivesLongNestedAndRandomTexts)
{
    const FakeClock friday(2024, 3, 15, 10, 30);
    ScopedLocalClock useClock(friday);

    // Five layers of "1 DAYS FROM" around today must still be read in full: 15 March plus five
    // days is 20 March.
    std::string nested = "TODAY";
    for (int i = 0; i < 5; ++i)
        nested = "1 DAYS FROM " + nested;
    COleDateTimeEx value;
    EXPECT_TRUE(value.ParseDateTime(nested.c_str()));
    EXPECT_EQ(text(value), "2024-03-20 10:30:00");

    // Two thousand prefixes, alternating between two kinds, would make a reader that recurses
    // without a limit go very deep.
    std::string deep = "TODAY";
    for (int i = 0; i < 2000; ++i)
        deep = (i % 2 ? "1 DAYS FROM " : "HALF PAST 1 + ") + deep;
    // Each 20-character piece can be split at FROM, at the minus or at the plus, so a reader
    // trying every split again at each level would multiply its work. Thirteen pieces, 260
    // characters, are enough to show that.
    std::string branching;
    while (branching.size() < 250)
        branching += "1 DAYS FROM 1 - 2 + ";
    const std::string texts[] = {
        deep,
        branching,
        std::string(100000, '+'),
        std::string(100000, '-') + "3",
        std::string(50000, '1') + " DAYS AGO",
        "HALF PAST " + std::string(3000, 'X'),
    };
    // Whether these texts are understood is left open. The calls must return, and a refusal must
    // leave the value invalid.
    for (const std::string& typed : texts) {
        COleDateTimeEx parsedValue;
        if (!parsedValue.ParseDateTime(typed.c_str()))
            EXPECT_FALSE(parsedValue.IsValid()) << typed.substr(0, 40);
    }

    // Words of the grammar thrown together at random.
    const char* const words[] = {"1", "3", "-", "+", " ", "DAYS", "WEEKS", "FROM", "AFTER", "BEFORE", "AGO",
                                 "NOW", "PAST", "HALF", "TILL", "NEXT", "LAST", "IN", "SUNDAYS", "FIRST",
                                 "MONDAY", "CHRISTMAS", "T", "X", "A.M.", "PLUS", "MINUS", "O'CLOCK", "2030",
                                 "YEARS", "MONTHS", "NOON", "MAY"};
    // The seed is fixed so that a failing text comes up again on the next run.
    std::mt19937 random(20240315);
    // The distribution includes its upper bound, hence the minus one to stay inside the array.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof words / sizeof words[0] - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int i = 0; i < 3000; ++i) {
        // Joins one to twelve words. About one word in three gets no space after it, so
        // run-together texts such as "3DAYS" are tried too.
        std::string typed;
        for (int n = length(random); n > 0; --n)
            typed += std::string(words[pick(random)]) + (random() % 3 ? " " : "");
        // Holds a valid date beforehand, so the check after a refusal proves that the parser
        // itself marked it invalid.
        COleDateTimeEx parsedValue(COleDateTime(2020, 1, 1, 0, 0, 0));
        if (!parsedValue.ParseDateTime(typed.c_str()))
            EXPECT_FALSE(parsedValue.IsValid()) << typed;
    }
}
