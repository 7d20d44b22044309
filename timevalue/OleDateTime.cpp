/*
 * Keeps a date and time as a count of days from 30 December 1899, along with signed spans between
 * dates and a reader for dates written as text. Day counts run unevenly before day 0, so date
 * arithmetic and comparison first turn them into whole milliseconds on a straight line and turn
 * results back afterwards. Calendar parts, parsed text included, enter through SetDateTime, which
 * checks them; getters and Format take the count apart again through partsOf. A status travels
 * with each value, and in arithmetic null wins over invalid.
 */
#include "timevalue/OleDateTime.h"

#include "platform/Clock.h"
#include "timevalue/CivilCalendar.h"
#include "timevalue/TmFormat.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kMsPerSecond = 1000;

// Day 0 of the OLE count, 30 December 1899, in days from 1 January 1970.
const std::int64_t kOleEpoch = civil::daysFromCivil(1899, 12, 30);

// The values that stand for a date, 1 January 100 up to the end of
// 31 December 9999, as milliseconds on a straight line through day 0.
const std::int64_t kFirstMs = (civil::daysFromCivil(100, 1, 1) - kOleEpoch) * kMsPerDay;
// The first millisecond of the year 10000, so this bound is exclusive. kOleEpoch must stay defined
// above, because values at namespace scope are initialised in order of definition.
const std::int64_t kEndMs = (civil::daysFromCivil(10000, 1, 1) - kOleEpoch) * kMsPerDay;

// The same limits as kFirstMs and kEndMs, in years; change them together.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;

// A day count as a number of whole milliseconds, or false for one too far
// out to be a date at all. Before day 0 the whole part counts backwards but
// the fraction forwards, so -1.25 (29 December 06:00) lies at -0.75 days.
// Rounding to the millisecond keeps the 23:59:59.9999 left by floating point
// from showing up as a different second, let alone a different day.
bool toLineMs(double days, std::int64_t& ms)
{
    // Turned away before rounding, as llround has no defined result for a NaN or a number too
    // large. The limit is wider than the calendar, so callers that need a real date still ask
    // isDateMs.
    if (!std::isfinite(days) || days < -1.0e7 || days > 1.0e7)
        return false;
    double whole = 0;
    const double fraction = std::modf(days, &whole);
    // modf gives both parts the sign of `days`, so subtracting a negative fraction moves forward:
    // -1 - (-0.25) = -0.75.
    const double line = days < 0 ? whole - fraction : days;
    ms = std::llround(line * static_cast<double>(kMsPerDay));
    return true;
}

// The reverse of toLineMs. For -0.75 days, -64800000 ms, the floored day is -1 and 21600000 ms
// remain, a fraction of 0.25, which gives -1 - 0.25 = -1.25.
double fromLineMs(std::int64_t ms)
{
    const std::int64_t day = civil::floorDiv(ms, kMsPerDay);
    const double fraction = static_cast<double>(ms - day * kMsPerDay) / static_cast<double>(kMsPerDay);
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

bool isDateMs(std::int64_t ms)
{
    return ms >= kFirstMs && ms < kEndMs;
}

// A span as whole milliseconds; false for one that is no number or far
// longer than any two dates lie apart.
bool spanToMs(double days, std::int64_t& ms)
{
    if (!std::isfinite(days) || std::fabs(days) > 1.0e8)
        return false;
    // Nothing folds at zero here: a span of -1.25 days is 30 hours back, while a date of -1.25
    // lies only 18 hours before day 0.
    ms = std::llround(days * static_cast<double>(kMsPerDay));
    return true;
}

// dayOfWeek runs from 1 for Sunday to 7 for Saturday, and dayOfYear starts at 1.
struct DateParts {
    int year, month, day, hour, minute, second, dayOfWeek, dayOfYear;
};

// The parts of a day count, to the nearest second as OLE reads them.
bool partsOf(double days, DateParts& parts)
{
    std::int64_t ms = 0;
    if (!toLineMs(days, ms))
        return false;
    // Rounded before the split into day and time, so that 23:59:59.500 carries over into midnight
    // of the next day instead of giving a second of 60.
    const std::int64_t seconds = civil::floorDiv(ms + kMsPerSecond / 2, kMsPerSecond);
    // Tested after rounding, because the last half second of 9999 rounds into the year 10000 and
    // has to be refused.
    if (!isDateMs(seconds * kMsPerSecond))
        return false;
    const std::int64_t day = civil::floorDiv(seconds, 86400);
    const std::int64_t timeOfDay = seconds - day * 86400;
    const civil::Date date = civil::civilFromDays(day + kOleEpoch);
    parts.year = static_cast<int>(date.year);
    parts.month = date.month;
    parts.day = date.day;
    parts.hour = static_cast<int>(timeOfDay / 3600);
    parts.minute = static_cast<int>(timeOfDay / 60 % 60);
    parts.second = static_cast<int>(timeOfDay % 60);
    parts.dayOfWeek = civil::weekdayFromDays(day + kOleEpoch) + 1;
    parts.dayOfYear = static_cast<int>(day + kOleEpoch - civil::daysFromCivil(date.year, 1, 1)) + 1;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

// The parts are simply added, with no range check, and may differ in sign: 1 day and -2 hours make
// 22 hours.
void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    // Summed in whole seconds first so that a span built from parts is the
    // very number that date arithmetic produces for the same length.
    const std::int64_t total = static_cast<std::int64_t>(days) * 86400 + static_cast<std::int64_t>(hours) * 3600
        + static_cast<std::int64_t>(minutes) * 60 + seconds;
    span_ = static_cast<double>(total * kMsPerSecond) / static_cast<double>(kMsPerDay);
    status_ = valid;
}

namespace {
// Whole seconds of a span, rounded to the nearest; 0 for one beyond reason.
std::int64_t spanSeconds(double span)
{
    std::int64_t ms = 0;
    if (!spanToMs(span, ms))
        return 0;
    // Halves round away from zero on both sides, so a span and its negative have the same parts
    // with opposite signs: 1500 ms gives 2 and -1500 ms gives -2.
    return ms >= 0 ? (ms + 500) / 1000 : -((-ms + 500) / 1000);
}
}  // namespace

// Division and remainder in these getters cut towards zero, so no part of a negative span is
// positive: -30 hours reads as -1 day and -6 hours. The status is not looked at, and -1 is an
// ordinary answer here, not a sign of failure.
long COleDateTimeSpan::GetDays() const
{
    return static_cast<long>(spanSeconds(span_) / 86400);
}

int COleDateTimeSpan::GetHours() const
{
    return static_cast<int>(spanSeconds(span_) / 3600 % 24);
}

int COleDateTimeSpan::GetMinutes() const
{
    return static_cast<int>(spanSeconds(span_) / 60 % 60);
}

int COleDateTimeSpan::GetSeconds() const
{
    return static_cast<int>(spanSeconds(span_) % 60);
}

namespace {
// Null is tested first so that it wins over invalid. When neither is found the result keeps the
// status it was built with, and the operators fill in a length only if that is valid.
COleDateTimeSpan combinedStatus(const COleDateTimeSpan& a, const COleDateTimeSpan& b)
{
    COleDateTimeSpan result;
    if (a.GetStatus() == COleDateTimeSpan::null || b.GetStatus() == COleDateTimeSpan::null)
        result.SetStatus(COleDateTimeSpan::null);
    else if (a.GetStatus() == COleDateTimeSpan::invalid || b.GetStatus() == COleDateTimeSpan::invalid)
        result.SetStatus(COleDateTimeSpan::invalid);
    return result;
}
}  // namespace

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result = combinedStatus(*this, other);
    // The raw doubles are added, so a tiny floating-point error may stay in the sum; the
    // comparison rounds it to the millisecond and the getters to the second.
    if (result.GetStatus() == valid)
        result.span_ = span_ + other.span_;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    COleDateTimeSpan result = combinedStatus(*this, other);
    if (result.GetStatus() == valid)
        result.span_ = span_ - other.span_;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(-span_);
    // Carried over by hand, so that negating a null or invalid span does not lose its status.
    // Subtracting a span from a date relies on this.
    result.status_ = status_;
    return result;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    if (status_ != other.status_)
        return false;
    std::int64_t a = 0;
    std::int64_t b = 0;
    // Compared in whole milliseconds, so spans reached by different sums still match. Lengths too
    // large for that fall back to exact comparison, where a NaN equals nothing.
    if (spanToMs(span_, a) && spanToMs(other.span_, b))
        return a == b;
    return span_ == other.span_;
}

// ---------------------------------------------------------------------------
// COleDateTime

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The return value is dropped, so only GetStatus() tells whether the parts made a date.
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    // One reading supplies every part, so they cannot come from either side of a change of minute
    // or day.
    const platform::SystemTime now = platform::localClock().localTime();
    return COleDateTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
}

// Returns 0 on success and 1 for parts that do not exist, such as 29 February 1900. Nothing is
// carried over into the next unit, and on failure the old day count stays.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const bool exists = year >= kMinYear && year <= kMaxYear && month >= 1 && month <= 12 && day >= 1
        && day <= civil::daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59
        && second >= 0 && second <= 59;
    if (!exists) {
        status_ = invalid;
        return 1;
    }
    // 1 January 1900 06:00 is day 2 plus 21600 seconds and is stored as 2.25; 29 December 1899
    // 06:00 is day -1 and is stored as -1.25.
    const std::int64_t days = civil::daysFromCivil(year, month, day) - kOleEpoch;
    const std::int64_t seconds = hour * 3600 + minute * 60 + second;
    dt_ = fromLineMs(days * kMsPerDay + seconds * kMsPerSecond);
    status_ = valid;
    return 0;
}

int COleDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    // A time alone sits on day 0, so the stored number is just the fraction of the day: 18:00 is
    // 0.75.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

namespace {
// A valid status is not enough by itself: partsOf also refuses a count that lies outside the
// calendar.
bool validParts(const COleDateTime& value, double days, DateParts& parts)
{
    return value.GetStatus() == COleDateTime::valid && partsOf(days, parts);
}
}  // namespace

// Like the getters below, answers -1 when there is no date to take apart; no real part is
// negative, so the two cannot be confused.
int COleDateTime::GetYear() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.year : -1;
}

int COleDateTime::GetMonth() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.month : -1;
}

int COleDateTime::GetDay() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.day : -1;
}

int COleDateTime::GetHour() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.hour : -1;
}

int COleDateTime::GetMinute() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.minute : -1;
}

int COleDateTime::GetSecond() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.second : -1;
}

int COleDateTime::GetDayOfWeek() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.dayOfWeek : -1;
}

int COleDateTime::GetDayOfYear() const
{
    DateParts p{};
    return validParts(*this, dt_, p) ? p.dayOfYear : -1;
}

std::string COleDateTime::Format(const char* format) const
{
    DateParts p{};
    // A null format and a value without parts both give an empty text.
    if (format == nullptr || !validParts(*this, dt_, p))
        return {};
    return formatCalendarRecord(format, calendarRecord(p.year, 1900, p.month, p.day, p.hour, p.minute, p.second,
                                                       p.dayOfWeek, p.dayOfYear));
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime result;
    if (status_ == null || span.GetStatus() == COleDateTimeSpan::null) {
        result.status_ = null;
        return result;
    }
    std::int64_t start = 0;
    std::int64_t length = 0;
    // The order matters: `start` and `length` are filled in by the calls before isDateMs adds
    // them, and the limits in those calls keep the sum from overflowing.
    if (status_ == invalid || span.GetStatus() == COleDateTimeSpan::invalid || !toLineMs(dt_, start)
        || !spanToMs(span.GetTotalDays(), length) || !isDateMs(start + length)) {
        result.status_ = invalid;
        return result;
    }
    // Adding on the line is what makes dates before day 0 come out right. Half a day after -1.25
    // is -0.75 + 0.5 = -0.25 on the line, stored as -1.75, 29 December 18:00; adding the raw
    // numbers would give -0.75, which stands for 30 December 18:00.
    result.dt_ = fromLineMs(start + length);
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    // Relies on negation keeping the span's status, so null and invalid still reach the result.
    return *this + (-span);
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span)
{
    *this = *this + span;
    return *this;
}

COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span)
{
    *this = *this - span;
    return *this;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan result;
    if (status_ == null || other.status_ == null) {
        result.SetStatus(COleDateTimeSpan::null);
        return result;
    }
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (status_ == invalid || other.status_ == invalid || !toLineMs(dt_, a) || !toLineMs(other.dt_, b)) {
        result.SetStatus(COleDateTimeSpan::invalid);
        return result;
    }
    // Negative when this date is the earlier one. From -1.25 to 0.25 is 0.25 - (-0.75) = 1 day,
    // where the raw numbers lie 1.5 apart.
    return COleDateTimeSpan(static_cast<double>(a - b) / static_cast<double>(kMsPerDay));
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    if (status_ != other.status_)
        return false;
    std::int64_t a = 0;
    std::int64_t b = 0;
    // Compares moments, not stored numbers: -0.25 and 0.25 both mean 06:00 on day 0 and are equal.
    if (toLineMs(dt_, a) && toLineMs(other.dt_, b))
        return a == b;
    return dt_ == other.dt_;
}

// Orders by moment as == does, but without looking at the status: a null or invalid value is
// placed by whatever count it holds.
bool COleDateTime::operator<(const COleDateTime& other) const
{
    std::int64_t a = 0;
    std::int64_t b = 0;
    if (toLineMs(dt_, a) && toLineMs(other.dt_, b))
        return a < b;
    return dt_ < other.dt_;
}

// ---------------------------------------------------------------------------
// Text parsing

namespace {

// A hand-written reader over the text: numeric dates (month/day/year,
// month-day-year, year-month-day, month/day), numeric times (hour:minute,
// hour:minute:second, each with an optional AM or PM, or an hour with AM or
// PM alone), or a date followed by a time.
class DateTimeReader {
public:
    explicit DateTimeReader(const std::string& text) : text_(text) {}

    // Apart from completed years and hours turned to the 24-hour clock, these are the numbers as
    // written. Whether such a day or time exists is left to SetDateTime: 13/45 passes here and
    // fails there.
    struct Result {
        bool hasDate = false;
        int year = 0, month = 0, day = 0;
        bool hasTime = false;
        int hour = 0, minute = 0, second = 0;
    };

    bool read(Result& result)
    {
        skipSpaces();
        const std::size_t start = pos_;
        if (readDate(result)) {
            // Remembered to tell whether spaces followed the date. A T counts only directly after
            // it, and a time with neither spaces nor a T before it is refused.
            const std::size_t afterDate = pos_;
            skipSpaces();
            if (atEnd())
                return true;
            // ISO texts put a T between the halves.
            if (pos_ == afterDate && (peek() == 'T' || peek() == 't'))
                ++pos_;
            else if (pos_ == afterDate)
                return false;
            if (!readTime(result))
                return false;
        } else {
            pos_ = start;
            // readDate may have set hasDate before giving up, so the result is cleared along with
            // the position.
            result = Result{};
            if (!readTime(result))
                return false;
        }
        skipSpaces();
        return atEnd();
    }

private:
    bool atEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no character the reader looks for, so callers need no test of
    // their own.
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    void skipSpaces()
    {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Up to four digits, no sign; the digit count comes back in `digits`.
    bool readNumber(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            // A fifth digit fails the whole number, so 12345 is not taken as 1234 with a 5 left
            // over, and the value cannot overflow.
            if (++digits > 4)
                return false;
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        return digits > 0;
    }

    static int fullYear(int year, int digits)
    {
        // Two-digit years fall in 1930..2029, as the system's own dates do.
        if (digits <= 2)
            return year < 30 ? 2000 + year : 1900 + year;
        // Three digits are taken literally, so 099 is the year 99, which SetDateTime then refuses.
        return year;
    }

    bool readDate(Result& result)
    {
        int first = 0, second = 0, third = 0;
        int firstDigits = 0, secondDigits = 0, thirdDigits = 0;
        if (!readNumber(first, firstDigits))
            return false;
        const char separator = peek();
        if (separator != '/' && separator != '-')
            return false;
        ++pos_;
        if (!readNumber(second, secondDigits) || secondDigits > 2)
            return false;
        // A second separator of another kind also ends up here: 3/5-2024 is read as 3/5, and
        // read() then fails on the '-' that follows.
        if (peek() != separator) {
            // Month and day alone belong to this year.
            if (firstDigits > 2)
                return false;
            // The year comes from the clock at the moment of reading, so 2/29 is accepted only in
            // a leap year.
            const platform::SystemTime now = platform::localClock().localTime();
            result.hasDate = true;
            result.year = now.wYear;
            result.month = first;
            result.day = second;
            return true;
        }
        ++pos_;
        if (!readNumber(third, thirdDigits))
            return false;
        result.hasDate = true;
        // The length of the first number decides the order: 2024-3-5 and 3-5-2024 are both 5 March
        // 2024.
        if (firstDigits >= 3) {
            if (thirdDigits > 2)
                return false;
            result.year = first;
            result.month = second;
            result.day = third;
        } else {
            result.month = first;
            result.day = second;
            result.year = fullYear(third, thirdDigits);
        }
        return true;
    }

    // "AM" or "PM" in any case; 0 when neither is next.
    char readMeridiem()
    {
        if (pos_ + 2 > text_.size())
            return 0;
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_])));
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_ + 1])));
        if ((a != 'A' && a != 'P') || m != 'M')
            return 0;
        // The two letters must end the word; in "10 AMX" they are not consumed, and the reading
        // fails.
        if (pos_ + 2 < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_ + 2])))
            return 0;
        pos_ += 2;
        return a;
    }

    bool readTime(Result& result)
    {
        int hour = 0, minute = 0, second = 0, digits = 0;
        if (!readNumber(hour, digits) || digits > 2)
            return false;
        bool hasMinutes = false;
        if (peek() == ':') {
            ++pos_;
            if (!readNumber(minute, digits) || digits > 2)
                return false;
            hasMinutes = true;
            if (peek() == ':') {
                ++pos_;
                if (!readNumber(second, digits) || digits > 2)
                    return false;
            }
        }
        skipSpaces();
        const char meridiem = readMeridiem();
        if (meridiem != 0) {
            if (hour < 1 || hour > 12)
                return false;
            // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13. Hours without AM or PM are not
            // checked here, so 25:00 is left for SetDateTime to refuse.
            hour = hour % 12 + (meridiem == 'P' ? 12 : 0);
        } else if (!hasMinutes) {
            // A bare number is no time.
            return false;
        }
        result.hasTime = true;
        result.hour = hour;
        result.minute = minute;
        result.second = second;
        return true;
    }

    // Only a reference, so the string has to outlive the reader; ParseDateTime keeps it in a local
    // for that reason.
    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

bool COleDateTime::ParseDateTime(const char* text, unsigned long flags, unsigned long /*locale*/)
{
    DateTimeReader::Result parts;
    // A std::string must not be built from a null pointer, so an empty one takes its place and the
    // test below refuses the call.
    const std::string source = text ? text : "";
    if (text == nullptr || !DateTimeReader(source).read(parts)) {
        status_ = invalid;
        return false;
    }
    // If both flags are set, time only wins. The half left out is not checked either: "13/45
    // 18:00" read for its time alone gives 0.75.
    const bool timeOnly = (flags & VAR_TIMEVALUEONLY) != 0;
    const bool dateOnly = !timeOnly && (flags & VAR_DATEVALUEONLY) != 0;
    // Day 0 stands in for a missing or unwanted date and midnight for a missing time, the same
    // convention as SetTime and SetDate.
    int year = 1899, month = 12, day = 30;
    if (parts.hasDate && !timeOnly) {
        year = parts.year;
        month = parts.month;
        day = parts.day;
    }
    int hour = 0, minute = 0, second = 0;
    if (parts.hasTime && !dateOnly) {
        hour = parts.hour;
        minute = parts.minute;
        second = parts.second;
    }
    // A text naming a day that does not exist is as unreadable as any other;
    // the setter keeps the old day count and marks the value invalid.
    return SetDateTime(year, month, day, hour, minute, second) == 0;
}
