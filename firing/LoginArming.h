#pragma once

#include "firing/FiringPlan.h"
#include "platform/Clock.h"

#include <optional>

class TimerChoices;
class TimerModel;

// What a start at login does with the last run: clock mode is armed again
// when it was left armed, and a moment that came due while Vesper was not
// running is found so that it can be told (never carried out).
class LoginArming {
public:
    LoginArming(TimerChoices& choices, const platform::Clock& clock, FiringPlan::ScheduleAnswer scheduledOn);

    // Only clock mode is armed again: a countdown's length means nothing
    // after a restart, nor is a program's end or a time without input the
    // user's plan for a new session. Returns whether it was armed.
    bool Arm(TimerModel& timer);
    // The moment at the configured time of day that came due while Vesper
    // was not running, found from the last session's end.
    std::optional<platform::SystemTime> MissedWhileOff() const;
    // A plain start: a schedule the window shows as stopped is not armed
    // at the next login.
    void ForgetUnlessRunning(const TimerModel& timer);

private:
    TimerChoices& choices_;
    const platform::Clock& clock_;
    FiringPlan::ScheduleAnswer scheduledOn_;
};
