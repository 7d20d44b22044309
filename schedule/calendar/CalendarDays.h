#pragma once

#include "timevalue/OleDateTime.h"

// Whole-day arithmetic for the calendar. The grid walks days across month
// and year ends and compares days by number, which is simpler and safer on
// plain serial day numbers than on fractional date values.
namespace calendar_days {

// Months counted from January of year 0, so that paging and the month list
// move by plain addition.
inline int MonthIndex(int month, int year) { return year * 12 + (month - 1); }
inline int MonthOf(int index) { return index % 12 + 1; }
inline int YearOf(int index) { return index / 12; }

// The range a date value can hold.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
constexpr int kMinMonthIndex = kMinYear * 12;
constexpr int kMaxMonthIndex = kMaxYear * 12 + 11;

// Days since 1 January 1970 of a civil date, and back.
long long DaysFromCivil(int year, int month, int day);
void CivilFromDays(long long days, int& year, int& month, int& day);

// 0 = Sunday.
int DayOfWeek(long long days);

// The day number of a valid date value, ignoring its time.
long long DayNumber(const COleDateTime& date);

// A date value at midnight; invalid outside the range a date can hold.
COleDateTime MakeDate(int year, int month, int day);
COleDateTime MakeDate(long long days);
COleDateTime InvalidDate();

}  // namespace calendar_days
