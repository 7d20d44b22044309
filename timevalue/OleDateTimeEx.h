#pragma once

#include "timevalue/OleDateTime.h"

#include <string>

// A date value that knows the calendar: weekday and month predicates, n-th
// weekday and holiday searches, month arithmetic, and a reader for dates and
// times typed in English words ("3 DAYS FROM CHRISTMAS", "HALF PAST 6").
class COleDateTimeEx : public COleDateTime {
public:
    // Kinds of day the day-type searches and IsDayType() look for. Any other
    // code matches no day.
    enum DayType {
        DayAny = 0,
        DayWeekday = 1,  // Monday to Friday
        DayWeekend = 2,  // Saturday or Sunday
        DaySunday = 3,
        DayMonday = 4,
        DayTuesday = 5,
        DayWednesday = 6,
        DayThursday = 7,
        DayFriday = 8,
        DaySaturday = 9,
    };

    // Weekday numbers of the searches: those of GetDayOfWeek().
    enum { Sunday = 1, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

    COleDateTimeEx();
    COleDateTimeEx(const COleDateTime& other);
    COleDateTimeEx(const COleDateTimeEx& other) = default;
    COleDateTimeEx& operator=(const COleDateTimeEx& other) = default;
    virtual ~COleDateTimeEx();

    // Ordinal 0..3 is the first to fourth such day of the month, 4 the last;
    // any other ordinal changes nothing.
    virtual bool SetOrdinalDayTypeOfMonth(int month, int year, int ordinal, int dayType);
    virtual bool SetLastDayTypeOfMonth(int month, int year, int dayType);
    // Counts on past the end of the month, so the 6th weekday of a month
    // can land in the next one.
    virtual bool SetNthDayTypeOfMonth(int month, int year, int n, int dayType);
    virtual bool AlwaysTrue(int, int);
    virtual void SetFromDate(const COleDateTime& date);
    virtual void CopyFrom(const COleDateTimeEx& other);
    virtual bool IsDayType(int dayType) const;

    // Reads the text as the plain numeric date or time it may be, and
    // failing that as an English phrase. Flags: 0 date or time,
    // VAR_TIMEVALUEONLY, VAR_DATEVALUEONLY. On failure the value is marked
    // invalid and keeps its old day count.
    virtual bool ParseDateTime(const char* text, unsigned long flags = 0, unsigned long locale = 1024);

    // How a bare hour such as "3" is read: 0 hours before 7 are afternoon
    // hours; 1 hours before the current hour are; 2 hours before the first
    // hour are; 3 hours are taken as typed.
    virtual int GetFirstHour() const;
    virtual void SetFirstHour(int hour);
    virtual int GetHourRule() const;
    virtual void SetHourRule(int rule);

    virtual bool IsWeekend() const;
    // The negation of IsWeekend(), so also true for a value that is not valid.
    virtual bool IsWeekday() const;
    virtual bool IsSunday() const;
    virtual bool IsMonday() const;
    virtual bool IsTuesday() const;
    virtual bool IsWednesday() const;
    virtual bool IsThursday() const;
    virtual bool IsFriday() const;
    virtual bool IsSaturday() const;
    virtual bool IsJanuary() const;
    virtual bool IsFebruary() const;
    virtual bool IsMarch() const;
    virtual bool IsApril() const;
    virtual bool IsMay() const;
    virtual bool IsJune() const;
    virtual bool IsJuly() const;
    virtual bool IsAugust() const;
    virtual bool IsSeptember() const;
    virtual bool IsOctober() const;
    virtual bool IsNovember() const;
    virtual bool IsDecember() const;
    virtual bool IsLeapYear() const;
    virtual bool IsLeapYear(int year) const;
    virtual bool IsValid() const;

    // Calendar helpers. "Now" is the local clock's.

    // Easter Sunday of a Gregorian year.
    static void EasterDate(int year, int& month, int& day);
    // 0 for a month outside 1..12.
    static int DaysInMonth(int month, int year);
    // 1..12 for an English month name or its three-letter form, else 0.
    static int MonthFromName(const std::string& name);
    // Whole months on from the date's day, at 00:00. A day the month reached
    // does not have (31 April) becomes the 1st of the month after it.
    static COleDateTime AddMonths(const COleDateTime& date, int months);
    // Whole months back, at 00:00. A day the month reached does not have
    // moves one month further back (31 May less one month is 31 March).
    static COleDateTime SubtractMonths(const COleDateTime& date, int months);
    // The n-th given weekday before (after) today, at the current time of
    // day; n = 0 gives yesterday (tomorrow). Looks no further than 200 days.
    static bool NthWeekdayBefore(int n, int weekday, COleDateTime& result);
    static bool NthWeekdayAfter(int n, int weekday, COleDateTime& result);
    // The n-th weekday of the month in this year, or next year's once this
    // year's has begun; invalid when the month has fewer than n of them.
    static COleDateTime NextNthWeekdayInMonth(int n, int weekday, int month);
    // Sets this value to the n-th weekday of the month at 00:00; leaves it
    // alone when the month has fewer than n of them.
    bool NthWeekdayOfMonth(int n, int weekday, int month, int year);
    // A holiday by name ("christmas", "labor day", ...) in the given year, at
    // 00:00. False for an unknown name or year, `result` then being now.
    static bool HolidayInYear(const std::string& name, int year, COleDateTime& result);

    // Text helpers of the phrase reader.
    static std::string NormalizeText(const std::string& text, bool upperCase);
    static std::string CollapseSpaces(const std::string& text);
    static std::string ExpandAbbreviations(const std::string& text);
    static std::string NormalizeAmPm(const std::string& text);
    static bool StartsWithWord(const std::string& text, const std::string& word);
    static bool EndsWithWord(const std::string& text, const std::string& word);
    static bool IsNumberText(const std::string& text);
    static bool FirstWordIsNumber(const std::string& text);
    static bool LastWordIsNumber(const std::string& text);

    // The phrase readers behind ParseDateTime(), on text that has already
    // been upper-cased and had its abbreviations expanded.
    bool ParseDatePhrase(const std::string& text, COleDateTime& result) const;
    bool ParseTimePhrase(const std::string& text, COleDateTime& result) const;
    bool ParseDateOrTime(const std::string& text, COleDateTime& result) const;

private:
    enum HolidayKind {
        NoHoliday,
        Christmas,
        ChristmasEve,
        NewYears,
        NewYearsEve,
        Halloween,
        IndependenceDay,
        Easter,
        GoodFriday,
        AshWednesday,
        VeteransDay,
        MemorialDay,
        LaborDay,
        ColumbusDay,
        Thanksgiving,
        PresidentsDay,
    };
    // Which holiday a name stands for, in any letter case.
    static HolidayKind HolidayFromName(const std::string& name);

    // `depth` counts the phrases the text sits inside; `calls` what is left
    // of the work one reading may do.
    bool datePhrase(const std::string& text, COleDateTime& result, int depth, int& calls) const;
    bool timePhrase(const std::string& text, COleDateTime& result, int depth, int& calls) const;
    bool dateOrTime(const std::string& text, COleDateTime& result, int depth, int& calls) const;
    int applyHourRule(int hour, int digits) const;
    bool parsePrepared(const std::string& text, unsigned long flags, COleDateTime& result) const;

    int hourRule_ = 0;
    int firstHour_ = 7;
};
