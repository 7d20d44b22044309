/*
 * Derives the local time from one stored real time, either as UTC or through the zone of the
 * process. Setting the date goes the other way, from a local reading back to real time. The time
 * since boot is a separate count that advanceMs() alone moves here.
 */
#include "FakeClock.h"

#include "TimeZone.h"

namespace testing_support {

platform::SystemTime FakeClock::localTime() const
{
    return processZone_ ? localTimeAt(utcMs_) : platform::FromLocalMs(utcMs_);
}

std::vector<std::int64_t> FakeClock::utcTimesOf(std::int64_t localMs) const
{
    if (!processZone_)
        return {localMs};
    return platform::systemClock().utcTimesOf(localMs);
}

void FakeClock::useProcessZone()
{
    // Read before the flag changes, as localTime() depends on it. With Berlin as the zone, 10:00
    // in December stays 10:00 while the real time goes from 10:00 to 09:00 UTC.
    const std::int64_t local = platform::LocalMs(localTime());
    processZone_ = true;
    const platform::SystemTime t = platform::FromLocalMs(local);
    set(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

void FakeClock::set(int year, int month, int day, int hour, int minute, int second, int ms)
{
    platform::SystemTime t;
    t.wYear = static_cast<std::uint16_t>(year);
    t.wMonth = static_cast<std::uint16_t>(month);
    t.wDay = static_cast<std::uint16_t>(day);
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    t.wSecond = static_cast<std::uint16_t>(second);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    const std::int64_t local = platform::LocalMs(t);
    const std::vector<std::int64_t> utc = utcTimesOf(local);
    if (!utc.empty()) {
        // An hour repeated in autumn can give two real times for one reading; the first one listed
        // is taken.
        utcMs_ = utc.front();
        return;
    }
    // In the gap of summer time: the real time the clock shows an hour
    // later, less that hour.
    const std::vector<std::int64_t> after = utcTimesOf(local + 3600000);
    utcMs_ = after.empty() ? local : after.front() - 3600000;
}

void FakeClock::advanceMs(long long ms)
{
    bootMs_ += ms;
    utcMs_ += ms;
}

void FakeClock::jumpMs(long long ms)
{
    // The time since boot stays behind, which is what tells a changed clock from time that really
    // passed.
    utcMs_ += ms;
}

}  // namespace testing_support
