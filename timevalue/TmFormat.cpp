#include "timevalue/TmFormat.h"

#include <vector>

std::string formatCalendarRecord(const std::string& format, const std::tm& record)
{
    if (format.empty())
        return {};
    // strftime answers 0 both for a buffer too small and for a result that
    // is really empty (a bare "%p" in some locales), so grow a few times and
    // then take the empty answer at its word.
    std::size_t size = 128;
    for (int attempt = 0; attempt < 8; ++attempt, size *= 4) {
        std::vector<char> buffer(size + format.size() * 4);
        const std::size_t written = std::strftime(buffer.data(), buffer.size(), format.c_str(), &record);
        if (written > 0)
            return std::string(buffer.data(), written);
    }
    return {};
}

std::tm calendarRecord(int year, int firstYear, int month, int day, int hour, int minute, int second, int dayOfWeek,
                       int dayOfYear)
{
    std::tm record{};
    record.tm_year = year - firstYear;
    record.tm_mon = month - 1;
    record.tm_mday = day;
    record.tm_hour = hour;
    record.tm_min = minute;
    record.tm_sec = second;
    record.tm_wday = dayOfWeek - 1;
    record.tm_yday = dayOfYear - 1;
    record.tm_isdst = 0;
    return record;
}
