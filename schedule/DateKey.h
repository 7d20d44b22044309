#pragma once

#include <string>

class COleDateTime;

// A day as the monthly and yearly rules store it and the schedule check
// compares it: two-digit month, two-digit day and four-digit year joined by
// hyphens ("07-04-2025"). The year keeps its leading zeros ("01-05-0100"),
// which strftime's %Y does not give, so a rule set on such a day still
// matches it.
inline constexpr const char* kDateKeyFormat = "%m-%d-%Y";

std::string DateKey(int year, int month, int day);

// The empty text for a date that is not valid.
std::string DateKey(const COleDateTime& date);
