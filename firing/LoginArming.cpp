/*
 * Joins what ScheduleArming keeps in the settings with the current choices, to start clock mode
 * again, find a missed moment and report a schedule that is not running as stopped.
 */
#include "firing/LoginArming.h"

#include "firing/ScheduleArming.h"
#include "firing/TimerChoices.h"
#include "firing/TimerModel.h"

LoginArming::LoginArming(TimerChoices& choices, const platform::Clock& clock, FiringPlan::ScheduleAnswer scheduledOn)
    : choices_(choices), clock_(clock), scheduledOn_(std::move(scheduledOn))
{
}

bool LoginArming::Arm(TimerModel& timer)
{
    // The settings alone are not enough: the choices may by now resolve to another kind of timer,
    // and Start would run that one.
    if (!ScheduleArming::IsArmed(choices_.Settings()) || choices_.Effective() != TimerChoices::Kind::Clock)
        return false;
    return timer.Start();
}

std::optional<platform::SystemTime> LoginArming::MissedWhileOff() const
{
    const std::optional<platform::SystemTime> since = ScheduleArming::LookBackFrom(choices_.Settings());
    // Without a moment to look back from there is no span to search.
    if (!since)
        return std::nullopt;
    const TimerChoices::Hms time = choices_.TimeOfDay();
    // A rule that cannot be read now names no day.
    return ScheduleArming::MissedSince(*since, clock_.localTime(), time.hours, time.minutes, time.seconds,
                                       [this](const platform::SystemTime& day) {
                                           return scheduledOn_(day) == FiringPlan::Answer::Yes;
                                       });
}

void LoginArming::ForgetUnlessRunning(const TimerModel& timer)
{
    // A running countdown counts as stopped here too.
    if (!timer.IsRunning() || timer.Status().kind != TimerChoices::Kind::Clock)
        ScheduleArming::Stopped(choices_.Settings());
}
