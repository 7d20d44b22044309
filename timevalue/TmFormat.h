#pragma once

#include <ctime>
#include <string>

// Expands the standard strftime conversions of a format on a calendar record.
// The record is taken as it is, never passed through time_t, so years before
// 1970 (or 1900) come out as they are. The result is not cut off at any
// length.
std::string formatCalendarRecord(const std::string& format, const std::tm& record);

// The standard calendar record of a date and time given by its parts: the
// month counted from 1, the day of week from 1 = Sunday, the day of year
// from 1 = 1 January, and the year counted from `firstYear`.
std::tm calendarRecord(int year, int firstYear, int month, int day, int hour, int minute, int second, int dayOfWeek,
                       int dayOfYear);
