#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <string>

namespace testing_support {

// The local date and time of the process's time zone at a real time
// (milliseconds since 1970-01-01 00:00 UTC), the weekday included: what
// localtime_r gives on Linux, worked out from the system's zone on Windows.
platform::SystemTime localTimeAt(std::int64_t utcMs);

// Central European time, with its summer time from the last Sunday of March
// to the last Sunday of October, for as long as this lives: the zone of
// the summer-time tests.
//
// On Linux the zone is the process's own (TZ) and is simply set. Windows
// has one zone for the whole system, which a test must not change under
// every other program; there the tests run only where the system already
// keeps Central European time (scripts/windows-tests.sh starts Wine with
// TZ=Europe/Berlin, which Wine turns into its Windows zone).
class CentralEuropeanTime {
public:
    CentralEuropeanTime();
    ~CentralEuropeanTime();
    CentralEuropeanTime(const CentralEuropeanTime&) = delete;
    CentralEuropeanTime& operator=(const CentralEuropeanTime&) = delete;

    bool inEffect() const { return whyNot_.empty(); }
    // Why the zone could not be had, for the message of a skipped test.
    const std::string& whyNot() const { return whyNot_; }

private:
    std::string whyNot_;
#ifndef _WIN32
    bool hadZone_ = false;
    std::string oldZone_;
#endif
};

}  // namespace testing_support
