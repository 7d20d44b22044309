#pragma once

#include <ctime>
#include <string>

// Expands the standard strftime conversions of a format on a calendar record.
// The record is taken as it is, never passed through time_t, so years before
// 1970 (or 1900) come out as they are. The result is not cut off at any
// length.
std::string formatCalendarRecord(const std::string& format, const std::tm& record);
