/*
 * Turns a typed phrase for a date or a time into a COleDateTime. ParseDateTime lets the plain
 * reader try first and hands only what that leaves unread, normalized and with short forms
 * expanded, to the phrase readers that the flags select. datePhrase and timePhrase work down a
 * list of forms in which the order matters, because some later forms ask for so little that they
 * would also accept texts meant for earlier ones. A phrase inside a phrase is cut out and read by
 * a nested call one level deeper, and all nested calls draw on one shared call counter. The phrase
 * readers are const and answer through a result parameter, so this object changes only at the end
 * of ParseDateTime.
 */
#include "timevalue/OleDateTimeEx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <initializer_list>

namespace {

// Phrases nest ("2 DAYS AFTER NEXT FRIDAY + 1") and each level may try
// several shorter texts, so the work grows fast with the nesting. The
// nesting, the length and the number of phrases tried for one text are held
// to far more than a person types; anything beyond is no phrase.
constexpr int kMaxDepth = 8;
// Counts entries into datePhrase and timePhrase together, over all nesting levels of one text. The
// counter starts afresh for each text handed to parsePrepared, so ParseDateTime can spend it
// twice, once on the expanded text and once on the text as typed.
constexpr int kMaxCalls = 400;
constexpr std::size_t kMaxPhraseLength = 256;

// A count larger than any date range; keeps the arithmetic on counts far
// from overflow while still carrying the result out of range.
constexpr long long kCountLimit = 10000000;

// Indexed by weekday number minus one, so the order must follow the numbering that runs from
// Sunday to Saturday. The plural forms are made by adding an S to these names.
const char* const kWeekdayNames[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

COleDateTime now()
{
    return COleDateTime::GetCurrentTime();
}

// Lets a phrase that was recognised but has no date hand back a value whose status says so,
// instead of some ordinary date.
COleDateTime invalidDate()
{
    COleDateTime value;
    value.SetStatus(COleDateTime::invalid);
    return value;
}

COleDateTime plusDays(const COleDateTime& value, long long days)
{
    return value + COleDateTimeSpan(static_cast<double>(days));
}

COleDateTime plusMinutes(const COleDateTime& value, long long minutes)
{
    // The span counts in days, so minutes become a fraction of one: 90 minutes are 90 / 1440 =
    // 0.0625.
    return value + COleDateTimeSpan(static_cast<double>(minutes) / (24.0 * 60.0));
}

// The leading number of a text as atoi reads it (a text without one counts
// 0), held within a bound so that no count overflows.
long long countOf(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Further digits are still stepped over once the limit is reached, but no longer added.
        // The largest value this can build is 9999999 * 10 + 9 = 99999999, which the clamp below
        // then brings down to the limit.
        if (value < kCountLimit)
            value = value * 10 + (text[i] - '0');
    }
    if (value > kCountLimit)
        value = kCountLimit;
    return negative ? -value : value;
}

int countAsInt(const std::string& text)
{
    // The cast loses nothing, because countOf stays within ten million either way.
    return static_cast<int>(countOf(text));
}

bool isOneOf(const std::string& text, std::initializer_list<const char*> phrases)
{
    for (const char* phrase : phrases) {
        if (text == phrase)
            return true;
    }
    return false;
}

bool endsWith(const std::string& text, const std::string& ending)
{
    // The length test has to come first: with a text shorter than the ending, the unsigned
    // subtraction would wrap around and compare would throw.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

std::string afterFirstSpace(const std::string& text)
{
    // "3 DAYS FROM CHRISTMAS" gives "DAYS FROM CHRISTMAS". A text of one word gives an empty
    // string, which matches none of the units that callers look for.
    const std::size_t space = text.find(' ');
    return space == std::string::npos ? std::string() : COleDateTimeEx::NormalizeText(text.substr(space + 1), false);
}

// A time of day on the zero date, through the plain reader as the rest of
// the program's times go.
COleDateTime timeOfDay(int hour, int minute)
{
    char text[64];
    // Written as a 24-hour clock with two digits each, so hour 18 and minute 5 reach the reader as
    // "18:05" and need no AM or PM.
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
    COleDateTime value;
    value.ParseDateTime(text, COleDateTime::VAR_TIMEVALUEONLY);
    return value;
}

COleDateTime systemTime(const char* text)
{
    COleDateTime value;
    value.ParseDateTime(text, COleDateTime::VAR_TIMEVALUEONLY);
    return value;
}

// A holiday that has a fixed date or is Easter-based, this year's or, once
// that has begun, next year's.
COleDateTime upcoming(const std::string& name)
{
    const COleDateTime today = now();
    COleDateTime date;
    if (!COleDateTimeEx::HolidayInYear(name, today.GetYear(), date))
        return invalidDate();
    // The second lookup runs only when this year's date is already behind the current moment, and
    // it overwrites date in place. A failure there means that no usable date is left.
    if (date < today && !COleDateTimeEx::HolidayInYear(name, today.GetYear() + 1, date))
        return invalidDate();
    return date;
}

}  // namespace

bool COleDateTimeEx::ParseDateTime(const char* text, unsigned long flags, unsigned long locale)
{
    // A null text is treated like an empty one, since std::string must not be built from a null
    // pointer.
    std::string source = text ? text : "";
    if (flags == 0 || flags == VAR_TIMEVALUEONLY)
        source = NormalizeAmPm(source);

    COleDateTime plain;
    // The reader works on a local value, so a failed or rejected attempt leaves this object as it
    // was. The locale matters only here; the phrase forms below are not given it.
    if (plain.COleDateTime::ParseDateTime(source.c_str(), flags, locale)) {
        // A time alone read as a date only leaves just the zero date, which
        // says nothing; the phrases may know better.
        if (!(flags == VAR_DATEVALUEONLY && plain.m_dt() == 0.0)) {
            SetFromDate(plain);
            return true;
        }
    }

    // The unexpanded text is kept beside the expanded one because the second attempt below needs
    // it.
    const std::string prepared = CollapseSpaces(NormalizeText(source, true));
    const std::string expanded = ExpandAbbreviations(prepared);
    COleDateTime result;
    bool parsed = parsePrepared(expanded, flags, result);
    // Short forms can break up a full name ("X-MAS" would read as
    // "CHRISTMAS-MAS"), so the text as typed gets its own chance.
    if (!parsed && expanded != prepared)
        parsed = parsePrepared(prepared, flags, result);
    if (parsed)
        SetFromDate(result);
    else
        SetStatus(invalid);
    return parsed;
}

bool COleDateTimeEx::parsePrepared(const std::string& text, unsigned long flags, COleDateTime& result) const
{
    int calls = kMaxCalls;
    if (flags == VAR_DATEVALUEONLY)
        return datePhrase(text, result, 0, calls);
    if (flags == VAR_TIMEVALUEONLY)
        return timePhrase(text, result, 0, calls);
    // Flags other than the two exact values, 0 among them, allow either kind of answer.
    return dateOrTime(text, result, 0, calls);
}

bool COleDateTimeEx::ParseDatePhrase(const std::string& text, COleDateTime& result) const
{
    int calls = kMaxCalls;
    return datePhrase(text, result, 0, calls);
}

bool COleDateTimeEx::ParseTimePhrase(const std::string& text, COleDateTime& result) const
{
    int calls = kMaxCalls;
    return timePhrase(text, result, 0, calls);
}

bool COleDateTimeEx::ParseDateOrTime(const std::string& text, COleDateTime& result) const
{
    int calls = kMaxCalls;
    return dateOrTime(text, result, 0, calls);
}

bool COleDateTimeEx::dateOrTime(const std::string& text, COleDateTime& result, int depth, int& calls) const
{
    // The date reading wins where both would accept a text. Both readers write result only when
    // they return true, so a failed date attempt leaves nothing behind for the time attempt.
    return datePhrase(text, result, depth, calls) || timePhrase(text, result, depth, calls);
}

bool COleDateTimeEx::datePhrase(const std::string& rawText, COleDateTime& result, int depth, int& calls) const
{
    // Depth 0 to 8 is accepted, which makes nine levels. The counter is lowered only when the
    // first two tests pass, and once it is below zero each further nested call fails at once, so
    // the whole attempt winds down quickly.
    if (depth > kMaxDepth || rawText.size() > kMaxPhraseLength || --calls < 0)
        return false;
    // Nested calls pass pieces cut out of a longer text, so normalizing is repeated at each level
    // before the exact comparisons below.
    const std::string text = NormalizeText(rawText, true);

    // 122524 and 12252024: month, day and year run together.
    if (IsNumberText(text) && (text.size() == 6 || text.size() == 8)) {
        const std::string written = text.substr(0, 2) + "/" + text.substr(2, 2) + "/" + text.substr(4);
        COleDateTime date;
        // A value of zero is the zero date, which the reader leaves when it found no real date.
        // Such a text is not refused here but goes on to the other forms.
        if (date.ParseDateTime(written.c_str(), VAR_DATEVALUEONLY) && date.m_dt() != 0.0) {
            result = date;
            return true;
        }
    }

    // This is the current moment, not midnight. Day offsets from it keep the time of day, so
    // TOMORROW asked at 14:30 means 14:30 tomorrow, whereas the dates built from year, month and
    // day below start at 0:00. It is read once so that the forms below agree on the day.
    const COleDateTime today = now();
    const int year = today.GetYear();
    // Stores the value and returns true, so that "return answer(...)" both delivers a date and
    // reports success. It says nothing about the status of the value, which may be invalid.
    const auto answer = [&result](const COleDateTime& value) {
        result = value;
        return true;
    };

    // Whole phrases.
    if (isOneOf(text, {"TODAY", "NOW"}))
        return answer(today);
    if (text == "YESTERDAY")
        return answer(plusDays(today, -1));
    if (text == "DAY BEFORE YESTERDAY")
        return answer(plusDays(today, -2));
    if (text == "TOMORROW")
        return answer(plusDays(today, 1));
    if (text == "DAY AFTER TOMORROW")
        return answer(plusDays(today, 2));
    if (text == "NEXT WEEK")
        return answer(plusDays(today, 7));
    if (text == "LAST WEEK")
        return answer(plusDays(today, -7));

    // Set when a holiday defined by a weekday rule was recognised but no valid date came back. The
    // weekday and counted forms are then skipped, while the later forms still get their turn.
    bool nthWeekdayMissing = false;
    // The fixed dates up to Halloween stay in the current year even when they have passed, except
    // NewYears, which is 1 January of the next year. The cases that go through upcoming move on to
    // next year by themselves.
    switch (HolidayFromName(text)) {
    case Christmas:
        return answer(COleDateTime(year, 12, 25, 0, 0, 0));
    case ChristmasEve:
        return answer(COleDateTime(year, 12, 24, 0, 0, 0));
    case NewYears:
        return answer(COleDateTime(year + 1, 1, 1, 0, 0, 0));
    case NewYearsEve:
        return answer(COleDateTime(year, 12, 31, 0, 0, 0));
    case Halloween:
        return answer(COleDateTime(year, 10, 31, 0, 0, 0));
    case IndependenceDay:
    case Easter:
    case VeteransDay:
    case MemorialDay:
        return answer(upcoming(text));
    case GoodFriday:
        // Both Easter-bound days are counted back from Easter Sunday. With Easter on 20 April, two
        // days back is Friday 18 April, and 46 days back is Wednesday 5 March.
        return answer(upcoming("EASTER") - COleDateTimeSpan(2.0));
    case AshWednesday:
        return answer(upcoming("EASTER") - COleDateTimeSpan(46.0));
    case LaborDay:
    case ColumbusDay:
    case Thanksgiving:
    case PresidentsDay: {
        const HolidayKind kind = HolidayFromName(text);
        // The arguments are which one, weekday and month: the first Monday of September, the
        // second Monday of October, the fourth Thursday of November and the third Monday of
        // February.
        const COleDateTime date = kind == LaborDay ? NextNthWeekdayInMonth(1, Monday, 9)
            : kind == ColumbusDay                  ? NextNthWeekdayInMonth(2, Monday, 10)
            : kind == Thanksgiving                 ? NextNthWeekdayInMonth(4, Thursday, 11)
                                                   : NextNthWeekdayInMonth(3, Monday, 2);
        if (date.GetStatus() == valid)
            return answer(date);
        nthWeekdayMissing = true;
        break;
    }
    case NoHoliday:
        break;
    }

    if (!nthWeekdayMissing) {
        if (isOneOf(text, {"NEXT YEAR", "THIS NEXT YEAR"}))
            return answer(COleDateTime(year + 1, today.GetMonth(), today.GetDay(), 0, 0, 0));
        if (isOneOf(text, {"PAST YEAR", "THIS PAST YEAR", "LAST YEAR", "THIS LAST YEAR"}))
            return answer(COleDateTime(year - 1, today.GetMonth(), today.GetDay(), 0, 0, 0));

        const int todayWeekday = today.GetDayOfWeek();
        for (int weekday = Sunday; weekday <= Saturday; ++weekday) {
            const std::string name = kWeekdayNames[weekday - 1];
            if (text == "LAST " + name || text == "THIS PAST " + name || text == "PAST " + name) {
                // Adding 7 keeps the remainder from going negative. On a Wednesday (4), LAST
                // MONDAY (2) is (4 - 2 + 7) % 7 = 2 days back. When today is the named weekday the
                // result is 0, which is turned into a full week, so the answer is not today.
                const int back = (todayWeekday - weekday + 7) % 7;
                return answer(plusDays(today, -(back == 0 ? 7 : back)));
            }
        }
        for (int weekday = Sunday; weekday <= Saturday; ++weekday) {
            const std::string name = kWeekdayNames[weekday - 1];
            if (text == "NEXT " + name || text == name) {
                // The mirror of the step above: on a Wednesday (4), NEXT MONDAY (2) is (2 - 4 + 7)
                // % 7 = 5 days ahead. A bare weekday name means the same as NEXT, and today's own
                // name means a week from now.
                const int ahead = (weekday - todayWeekday + 7) % 7;
                return answer(plusDays(today, ahead == 0 ? 7 : ahead));
            }
        }

        // These spellings must be tested before the counted forms. countOf finds no digits in "A
        // DAY AGO" and gives 0, so the general test below would answer with today.
        if (isOneOf(text, {"ONE DAY AGO", "1 DAY AGO", "A DAY AGO", "DAY AGO", "ONE DAYS AGO", "1 DAYS AGO",
                           "A DAYS AGO", "DAYS AGO"}))
            return answer(plusDays(today, -1));
        if (isOneOf(text, {"ONE DAY FROM NOW", "1 DAY FROM NOW", "A DAY FROM NOW", "DAY FROM NOW",
                           "ONE DAYS FROM NOW", "1 DAYS FROM NOW", "A DAYS FROM NOW", "DAYS FROM NOW"}))
            return answer(plusDays(today, 1));

        // Counted from now.
        const long long n = countOf(text);
        if (EndsWithWord(text, " DAYS AGO") || EndsWithWord(text, " DAY AGO"))
            return answer(plusDays(today, -n));
        if (EndsWithWord(text, " DAYS FROM NOW") || EndsWithWord(text, " DAY FROM NOW"))
            return answer(plusDays(today, n));
        if (EndsWithWord(text, "WEEKS AGO") || EndsWithWord(text, "WEEK AGO"))
            return answer(plusDays(today, -7 * n));
        if (EndsWithWord(text, "WEEKS FROM NOW") || EndsWithWord(text, "WEEK FROM NOW"))
            return answer(plusDays(today, 7 * n));
        if (isOneOf(text, {"ONE MONTH AGO", "1 MONTH AGO", "A MONTH AGO", "MONTH AGO", "ONE MONTHS AGO",
                           "1 MONTHS AGO", "A MONTHS AGO", "MONTHS AGO"}))
            return answer(SubtractMonths(today, 1));
        if (isOneOf(text, {"ONE MONTH FROM NOW", "1 MONTH FROM NOW", "A MONTH FROM NOW", "MONTH FROM NOW",
                           "ONE MONTHS FROM NOW", "1 MONTHS FROM NOW", "A MONTHS FROM NOW", "MONTHS FROM NOW"}))
            return answer(AddMonths(today, 1));
        // Here the first word has to be a number, so a count of 0 cannot come from a text that
        // merely lacks one.
        if (FirstWordIsNumber(text) && EndsWithWord(text, " MONTHS AGO"))
            return answer(SubtractMonths(today, static_cast<int>(n)));
        if (FirstWordIsNumber(text) && EndsWithWord(text, " MONTHS FROM NOW"))
            return answer(AddMonths(today, static_cast<int>(n)));
        if (isOneOf(text, {"ONE YEAR AGO", "1 YEAR AGO", "A YEAR AGO", "YEAR AGO", "ONE YEARS AGO", "1 YEARS AGO",
                           "A YEARS AGO", "YEARS AGO"}))
            return answer(SubtractMonths(today, 12));
        if (isOneOf(text, {"ONE YEAR FROM NOW", "1 YEAR FROM NOW", "A YEAR FROM NOW", "YEAR FROM NOW",
                           "ONE YEARS FROM NOW", "1 YEARS FROM NOW", "A YEARS FROM NOW", "YEARS FROM NOW"}))
            return answer(AddMonths(today, 12));
        // Years go through the month arithmetic as twelve months each. With the count held to ten
        // million, the product is at most 120 million and fits an int.
        if (FirstWordIsNumber(text) && EndsWithWord(text, " YEARS AGO"))
            return answer(SubtractMonths(today, static_cast<int>(12 * n)));
        if (FirstWordIsNumber(text) && EndsWithWord(text, " YEARS FROM NOW"))
            return answer(AddMonths(today, static_cast<int>(12 * n)));

        // "3RD MONDAY IN JANUARY"
        static const struct {
            const char* word;
            int n;
        } ordinals[] = {
            {"1ST", 1}, {"1", 1}, {"FIRST", 1}, {"2ND", 2}, {"2", 2}, {"SECOND", 2}, {"3RD", 3}, {"3", 3},
            {"THIRD", 3}, {"4TH", 4}, {"4", 4}, {"FOURTH", 4}, {"FORTH", 4}, {"5TH", 5}, {"5", 5}, {"FIFTH", 5},
        };
        bool ordinalFound = false;
        for (int weekday = Sunday; weekday <= Saturday && !ordinalFound; ++weekday) {
            for (const auto& ordinal : ordinals) {
                // The space after the ordinal keeps "1" from matching "1ST MONDAY IN ".
                if (!startsWith(text, std::string(ordinal.word) + " " + kWeekdayNames[weekday - 1] + " IN "))
                    continue;
                // Ends the search in both loops, since no other ordinal or weekday can match the
                // same start. If the last word is no month (0) or the month has no such weekday,
                // the text goes on to the later forms.
                ordinalFound = true;
                const int month = MonthFromName(text.substr(text.rfind(' ') + 1));
                if (month != 0) {
                    const COleDateTime date = NextNthWeekdayInMonth(ordinal.n, weekday, month);
                    if (date.GetStatus() == valid)
                        return answer(date);
                }
                break;
            }
        }
    }

    // "3 DAYS FROM CHRISTMAS": an offset from another phrase.
    if (FirstWordIsNumber(text)) {
        const long long n = countOf(text);
        const std::string rest = afterFirstSpace(text);
        enum Unit { Days, Months };
        // Weeks are stored as 7 days and years as 12 months, so two kinds of arithmetic cover
        // every unit here. "2 YEARS AFTER CHRISTMAS" becomes 24 months added to the date of the
        // inner phrase.
        static const struct {
            const char* word;
            Unit unit;
            int sign;
            int factor;
        } offsets[] = {
            {"DAYS FROM ", Days, 1, 1},     {"DAYS AFTER ", Days, 1, 1},     {"DAYS BEFORE ", Days, -1, 1},
            {"WEEKS FROM ", Days, 1, 7},    {"WEEKS AFTER ", Days, 1, 7},    {"MONTHS BEFORE ", Months, -1, 1},
            {"MONTHS FROM ", Months, 1, 1}, {"MONTHS AFTER ", Months, 1, 1}, {"YEARS BEFORE ", Months, -1, 12},
            {"YEARS FROM ", Months, 1, 12}, {"YEARS AFTER ", Months, 1, 12},
        };
        for (const auto& offset : offsets) {
            if (!StartsWithWord(rest, offset.word))
                continue;
            COleDateTime inner;
            // The min keeps the start position within the text, as substr throws when it lies
            // beyond the end. The inner phrase may be a date or a time and may itself hold another
            // offset.
            if (dateOrTime(rest.substr(std::min(rest.size(), std::string(offset.word).size())), inner, depth + 1, calls)) {
                const long long amount = n * offset.factor;
                if (offset.unit == Days)
                    return answer(plusDays(inner, offset.sign * amount));
                return answer(offset.sign > 0 ? AddMonths(inner, static_cast<int>(amount))
                                              : SubtractMonths(inner, static_cast<int>(amount)));
            }
            break;
        }
    }

    // "TODAY + 3", "NEXT FRIDAY - 1", "CHRISTMAS MINUS 2 WEEKS"
    {
        // Forms with spaces come before the bare sign so that the spaces are cut away with it.
        // Plus is looked for before minus: "TODAY - 2 + 1" splits at the plus into "TODAY - 2" and
        // "1", the left part is read one level deeper, and the result is yesterday. Only the first
        // form found in the text is tried.
        static const struct {
            const char* form;
            int sign;
        } separators[] = {
            {" + ", 1}, {" +", 1}, {"+ ", 1}, {"+", 1}, {" PLUS ", 1},
            {" - ", -1}, {"- ", -1}, {" -", -1}, {"-", -1}, {" MINUS ", -1},
        };
        for (const auto& separator : separators) {
            const std::size_t at = text.find(separator.form);
            if (at == std::string::npos)
                continue;
            const std::string left = text.substr(0, at);
            const std::string right = text.substr(at + std::string(separator.form).size());
            // "3 DAYS" or "2 WEEKS" in days.
            const auto daysOf = [](const std::string& part, long long& days) {
                // The unit must be all that follows the number. "2 WEEKS" gives 14, while "2 WEEKS
                // AGO" is refused here.
                if (!FirstWordIsNumber(part))
                    return false;
                const std::string unit = afterFirstSpace(part);
                if (unit != "DAYS" && unit != "WEEKS")
                    return false;
                days = countOf(part) * (unit == "WEEKS" ? 7 : 1);
                return true;
            };
            long long days = 0;
            std::string other;
            // The count may stand on either side, so "3 + TODAY" equals "TODAY + 3". Plain numbers
            // are tried before counts with a unit, and a text with neither is left to the forms
            // below.
            if (IsNumberText(left)) {
                days = countOf(left);
                other = right;
            } else if (IsNumberText(right)) {
                days = countOf(right);
                other = left;
            } else if (daysOf(left, days)) {
                other = right;
            } else if (daysOf(right, days)) {
                other = left;
            } else {
                break;
            }
            COleDateTime inner;
            if (dateOrTime(other, inner, depth + 1, calls))
                return answer(plusDays(inner, separator.sign * days));
            break;
        }
    }

    // "2 SUNDAYS AGO", "3 FRIDAYS FROM NOW"
    {
        const int n = countAsInt(text);
        for (int weekday = Sunday; weekday <= Saturday; ++weekday) {
            // The loop only identifies the weekday; the counting is left to NthWeekdayBefore. If
            // that refuses the count, the text moves on to the later forms.
            if (EndsWithWord(text, std::string(kWeekdayNames[weekday - 1]) + "S AGO")) {
                COleDateTime date;
                if (NthWeekdayBefore(n, weekday, date))
                    return answer(date);
            }
        }
        for (int weekday = Sunday; weekday <= Saturday; ++weekday) {
            const std::string plural = std::string(kWeekdayNames[weekday - 1]) + "S";
            if (EndsWithWord(text, plural + " FROM NOW") || EndsWithWord(text, plural + " FROM TODAY")) {
                COleDateTime date;
                if (NthWeekdayAfter(n, weekday, date))
                    return answer(date);
            }
        }
    }

    // "NEXT EASTER", "LAST HALLOWEEN"
    {
        // Weekdays and whole periods such as NEXT WEEK were answered further up, so what matters
        // here is a holiday name after the prefix. A name that HolidayInYear does not know ends in
        // no match.
        static const struct {
            const char* prefix;
            bool forward;
        } prefixes[] = {
            {"NEXT ", true}, {"THIS NEXT ", true}, {"LAST ", false},
            {"PAST ", false}, {"THIS LAST ", false}, {"THIS PAST ", false},
        };
        for (const auto& prefix : prefixes) {
            if (!StartsWithWord(text, prefix.prefix))
                continue;
            const std::string name = NormalizeText(text.substr(std::min(text.size(), std::string(prefix.prefix).size())), false);
            COleDateTime date;
            if (!HolidayInYear(name, year, date))
                continue;
            // NEXT must lie strictly after the current moment and LAST strictly before it. In
            // June, LAST HALLOWEEN finds this year's 31 October still ahead and so takes the year
            // before, while NEXT HALLOWEEN keeps this year's.
            const bool needsOtherYear = prefix.forward ? !(date > today) : !(date < today);
            if (needsOtherYear && !HolidayInYear(name, prefix.forward ? year + 1 : year - 1, date))
                date = invalidDate();
            return answer(date);
        }
    }

    // "CHRISTMAS 2030"
    if (LastWordIsNumber(text)) {
        // "CHRISTMAS 2030" splits into the name and the year 2030. Without a space, rfind gives
        // npos and npos + 1 wraps to 0, so both substr calls stay in range and take the whole
        // text.
        const std::size_t space = text.rfind(' ');
        COleDateTime date;
        if (HolidayInYear(NormalizeText(text.substr(0, space), false), countAsInt(text.substr(space + 1)), date))
            return answer(date);
    }

    // "IN 10 DAYS", "2 WEEKS"
    {
        // This form has to stay last because it checks little more than the ending. "TODAY + 3
        // DAYS" also ends in " DAYS" but starts with no number, so here it would count 0 and come
        // out as today.
        const std::string counted = startsWith(text, "IN ") ? text.substr(3) : text;
        const long long n = countOf(counted);
        if (endsWith(text, " DAYS"))
            return answer(plusDays(today, n));
        if (endsWith(text, " WEEKS"))
            return answer(plusDays(today, 7 * n));
        if (endsWith(text, " MONTHS"))
            return answer(AddMonths(today, static_cast<int>(n)));
        if (endsWith(text, " YEARS"))
            return answer(AddMonths(today, static_cast<int>(12 * n)));
    }

    return false;
}

int COleDateTimeEx::applyHourRule(int hour, int digits) const
{
    // Decides whether a typed hour means the afternoon. The digits argument is 3 or 4 when hour
    // and minute were run together, and 0 for an hour on its own. Rule 0 moves hours below 7, so 6
    // becomes 18 and 7 stays.
    switch (hourRule_) {
    case 0:
        return hour < 7 ? hour + 12 : hour;
    case 1: {
        const int currentHour = now().GetHour();
        if (digits == 3)
            return hour < currentHour ? hour + 12 : hour;
        // Hours from 12 up are left alone, as adding 12 would carry them past the day. At 15:00 a
        // lone 4 becomes 16, while 13 stays 13. The three-digit case above needs no such test
        // because its hour has a single digit.
        return hour < 12 && hour < currentHour ? hour + 12 : hour;
    }
    case 2:
        if (digits == 3)
            return hour < firstHour_ ? hour + 12 : hour;
        // Four digits are taken as a full 24-hour time. With firstHour_ at 8, "730" becomes 19:30
        // but "0730" stays 7:30.
        if (digits == 4)
            return hour;
        return hour < 12 && hour < firstHour_ ? hour + 12 : hour;
    default:
        return hour;
    }
}

bool COleDateTimeEx::timePhrase(const std::string& rawText, COleDateTime& result, int depth, int& calls) const
{
    if (depth > kMaxDepth || rawText.size() > kMaxPhraseLength || --calls < 0)
        return false;
    const std::string text = NormalizeText(rawText, true);
    const auto answer = [&result](const COleDateTime& value) {
        result = value;
        return true;
    };

    // NOW carries today's date along with the time, whereas NOON and MIDNIGHT are times on the
    // zero date.
    if (text == "NOW")
        return answer(now());
    if (text == "NOON")
        return answer(systemTime("12:00 PM"));
    if (text == "MIDNIGHT")
        return answer(systemTime("12:00 AM"));

    // 630 and 1845: hour and minute run together.
    if (IsNumberText(text) && (text.size() == 3 || text.size() == 4)) {
        // The last two digits are the minutes and the rest is the hour: "630" gives 6 and 30,
        // which rule 0 turns into 18:30. An hour still above 23 after the rule is held at 23.
        const std::size_t hourDigits = text.size() - 2;
        int hour = applyHourRule(countAsInt(text.substr(0, hourDigits)), static_cast<int>(text.size()));
        if (hour > 23)
            hour = 23;
        return answer(timeOfDay(hour, countAsInt(text.substr(hourDigits))));
    }

    if (!IsNumberText(text)) {
        for (const char* oclock : {"OCLOCK", "O'CLOCK", "O CLOCK"}) {
            // At least two characters must come before the word, enough for a digit and a space as
            // in "3 O'CLOCK".
            const std::size_t at = text.find(oclock);
            if (at == std::string::npos || at < 2)
                continue;
            // Nobody says "3 o'clock" of the small hours.
            int hour = countAsInt(text.substr(0, text.find(' ')));
            // The hour rule of the object is not consulted here: 3 becomes 15 and 7 stays 7 under
            // every setting.
            if (hour < 7)
                hour += 12;
            if (hour > 23)
                hour = 23;
            return answer(timeOfDay(hour, 0));
        }

        const long long n = countOf(text);
        if (EndsWithWord(text, "MINUTES FROM NOW"))
            return answer(plusMinutes(now(), n));
        if (EndsWithWord(text, "HOURS FROM NOW"))
            return answer(plusMinutes(now(), 60 * n));
        if (EndsWithWord(text, "MINUTES AGO"))
            return answer(plusMinutes(now(), -n));
        if (EndsWithWord(text, "HOURS AGO"))
            return answer(plusMinutes(now(), -60 * n));

        // "10 MINUTES TILL NOON", "20 PAST 7"
        if (FirstWordIsNumber(text)) {
            const std::string rest = afterFirstSpace(text);
            static const struct {
                const char* word;
                int sign;
            } relations[] = {
                {"MINUTES TILL ", -1}, {"TILL ", -1}, {"TIL ", -1}, {"MINUTES UNTIL ", -1}, {"UNTIL ", -1},
                {"MINUTES PAST ", 1}, {"PAST ", 1}, {"MINUTES AFTER ", 1}, {"AFTER ", 1},
            };
            for (const auto& relation : relations) {
                if (!StartsWithWord(rest, relation.word))
                    continue;
                // A count outside 1 to 58 ends the reading at once, without trying another
                // relation.
                if (n < 1 || n > 58)
                    return false;
                COleDateTime inner;
                // The inner text must be a time, so timePhrase is called directly and not
                // dateOrTime. "10 MINUTES TILL NOON" reads NOON as 12:00 and takes off 10 minutes,
                // giving 11:50.
                if (!timePhrase(rest.substr(std::min(rest.size(), std::string(relation.word).size())), inner, depth + 1, calls))
                    return false;
                return answer(plusMinutes(inner, relation.sign * n));
            }
            return false;
        }

        if (startsWith(text, "HALF PAST ")) {
            COleDateTime inner;
            // 10 is the length of "HALF PAST ". The hour rule applies to the inner time before the
            // half hour is added, so under rule 0 "HALF PAST 6" is 18:00 plus 30 minutes.
            if (!timePhrase(text.substr(10), inner, depth + 1, calls))
                return false;
            return answer(plusMinutes(inner, 30));
        }
        return false;
    }

    // Reached only by plain numbers that are not three or four digits long. The whole number is
    // taken as an hour: under rule 0, "6" gives 18:00, and "40" is held at 23:00.
    int hour = applyHourRule(countAsInt(text), 0);
    if (hour > 23)
        hour = 23;
    return answer(timeOfDay(hour, 0));
}
