#include "firing/ShutdownLoop.h"

#include "timevalue/CivilCalendar.h"

#include <algorithm>

namespace {

const char* const DisplayFormat = "%H:%M:%S.%s";
constexpr std::int64_t DayMs = 86400000;
constexpr std::int64_t StepMs = 100;
// A tick the timer delivers a few milliseconds early still counts as the
// tick it was meant to be, so an undisturbed countdown shows its even
// tenths and fires on the tick that reaches the deadline.
constexpr std::int64_t EarlyTickMs = 5;

// The display shows every value 1 ms below its tenth (00:44:59.899 after
// 00:45:00.000), which reads better than a display that seems to lag.
PreciseTimeSpan displayOffset()
{
    return PreciseTimeSpan(PreciseTimeStatus::Valid, 200);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -civil::floorDiv(-a, b);
}

// Local date and time as milliseconds of one running count, so that two
// readings compare and subtract like numbers.
std::int64_t localMs(const platform::SystemTime& t)
{
    return civil::daysFromCivil(t.wYear, t.wMonth, t.wDay) * DayMs
        + ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

platform::SystemTime fromLocalMs(std::int64_t ms)
{
    const std::int64_t days = civil::floorDiv(ms, DayMs);
    const std::int64_t rest = ms - days * DayMs;
    const civil::Date date = civil::civilFromDays(days);
    platform::SystemTime t;
    t.wYear = static_cast<std::uint16_t>(date.year);
    t.wMonth = static_cast<std::uint16_t>(date.month);
    t.wDay = static_cast<std::uint16_t>(date.day);
    t.wDayOfWeek = static_cast<std::uint16_t>(civil::weekdayFromDays(days));
    t.wHour = static_cast<std::uint16_t>(rest / 3600000);
    t.wMinute = static_cast<std::uint16_t>(rest / 60000 % 60);
    t.wSecond = static_cast<std::uint16_t>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<std::uint16_t>(rest % 1000);
    return t;
}

std::int64_t secondOfDay(int hours, int minutes, int seconds)
{
    return hours * 3600LL + minutes * 60LL + seconds;
}

// The latest second at or before `second` whose time of day is `timeOfDay`.
std::int64_t latestMoment(std::int64_t second, std::int64_t timeOfDay)
{
    const std::int64_t moment = civil::floorDiv(second, 86400) * 86400 + timeOfDay;
    return moment > second ? moment - 86400 : moment;
}

}  // namespace

std::string ShutdownLoop::Start(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock)
{
    const platform::SystemTime now = clock.localTime();
    startTime_.FromSystemTime(now);
    postponedMs_ = None;
    if (countdown) {
        deadlineMs_ = clock.sinceBootMs() + secondOfDay(hours, minutes, seconds) * 1000;
        return PreciseTimeSpan(0, hours, minutes, seconds, 0, 0, 0).Format(DisplayFormat);
    }
    // The second of Start itself is one the loop has not seen yet.
    lastSeenSecond_ = civil::floorDiv(localMs(now), 1000) - 1;
    return startTime_.Format(DisplayFormat);
}

ShutdownLoop::Tick ShutdownLoop::OnTick(bool countdown, int hours, int minutes, int seconds,
                                        const platform::Clock& clock, const ScheduleQuestion& scheduledOn)
{
    return countdown ? CountdownTick(clock) : ClockTick(hours, minutes, seconds, clock, scheduledOn);
}

ShutdownLoop::Tick ShutdownLoop::CountdownTick(const platform::Clock& clock)
{
    Tick tick;
    const std::int64_t left = deadlineMs_ - clock.sinceBootMs();
    if (left > EarlyTickMs) {
        // Whole tenths, so that on-time ticks show 00:44:59.899, .799, ...;
        // after a late tick the display jumps to the true time left.
        const std::int64_t shown = ceilDiv(left - EarlyTickMs, StepMs) * StepMs;
        tick.step = Step::Show;
        tick.text = (PreciseTimeSpan(PreciseTimeStatus::Valid, shown * 10000) - displayOffset()).Format(DisplayFormat);
        return tick;
    }
    tick.lateMs = std::max<std::int64_t>(0, -left);
    tick.moment = fromLocalMs(localMs(clock.localTime()) + left);
    tick.step = tick.lateMs > GraceMs ? Step::Missed : Step::CountdownDone;
    return tick;
}

ShutdownLoop::Tick ShutdownLoop::ClockTick(int hours, int minutes, int seconds, const platform::Clock& clock,
                                           const ScheduleQuestion& scheduledOn)
{
    Tick tick;
    const platform::SystemTime now = clock.localTime();
    const std::int64_t nowMs = localMs(now);

    if (postponedMs_ != None && nowMs >= postponedMs_) {
        // The schedule allowed this action before it was put off.
        tick.moment = fromLocalMs(postponedMs_);
        tick.lateMs = nowMs - postponedMs_;
        tick.step = tick.lateMs > GraceMs ? Step::Missed : Step::Fire;
        postponedMs_ = None;
        return tick;
    }

    const std::int64_t nowSecond = civil::floorDiv(nowMs, 1000);
    const std::int64_t moment = latestMoment(nowSecond, secondOfDay(hours, minutes, seconds));
    const bool inConfiguredSecond = moment == nowSecond;
    // A moment counts when no earlier tick has seen it, or while its second
    // lasts, since the schedule's answer may change within it. The loop
    // follows the clock back as well as forward; the moment last handled
    // never fires twice.
    const bool due = (moment > lastSeenSecond_ || inConfiguredSecond) && moment != handledMoment_;
    lastSeenSecond_ = nowSecond;

    if (due) {
        const platform::SystemTime momentTime = fromLocalMs(moment * 1000);
        const std::int64_t lateMs = nowMs - moment * 1000;
        if (scheduledOn(momentTime)) {
            handledMoment_ = moment;
            tick.moment = momentTime;
            tick.lateMs = lateMs;
            tick.step = lateMs > GraceMs ? Step::Missed : Step::Fire;
            return tick;
        }
    }
    if (inConfiguredSecond) {
        // The display stands still for the configured second.
        tick.step = Step::Hold;
        return tick;
    }
    tick.step = Step::Show;
    tick.text = PreciseTimeSpan(0, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, 0, 0).Format(DisplayFormat);
    return tick;
}

ShutdownLoop::Upcoming ShutdownLoop::Next(bool countdown, int hours, int minutes, int seconds,
                                          const platform::Clock& clock) const
{
    Upcoming next;
    const std::int64_t nowMs = localMs(clock.localTime());
    if (countdown) {
        next.msLeft = deadlineMs_ - clock.sinceBootMs();
        next.moment = fromLocalMs(nowMs + next.msLeft);
        next.key = deadlineMs_;
        return next;
    }
    const std::int64_t nowSecond = civil::floorDiv(nowMs, 1000);
    std::int64_t moment = latestMoment(nowSecond, secondOfDay(hours, minutes, seconds));
    if (moment < nowSecond)
        moment += 86400;
    if (moment == handledMoment_)
        moment += 86400;
    std::int64_t momentMs = moment * 1000;
    if (postponedMs_ != None && postponedMs_ <= momentMs) {
        momentMs = postponedMs_;
        next.postponed = true;
    }
    next.msLeft = momentMs - nowMs;
    next.moment = fromLocalMs(momentMs);
    next.key = momentMs;
    return next;
}

void ShutdownLoop::Postpone(bool countdown, const Upcoming& next, std::int64_t ms)
{
    if (countdown) {
        deadlineMs_ += ms;
        return;
    }
    if (!next.postponed)
        handledMoment_ = civil::floorDiv(next.key, 1000);
    postponedMs_ = next.key + ms;
}

void ShutdownLoop::CarriedOutEarly(bool countdown, const Upcoming& next)
{
    if (countdown)
        return;
    if (next.postponed)
        postponedMs_ = None;
    else
        handledMoment_ = civil::floorDiv(next.key, 1000);
}

void ShutdownLoop::TimeLeft(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock,
                            int& minutesLeft, int& secondsLeft) const
{
    const std::int64_t left = std::max<std::int64_t>(0, Next(countdown, hours, minutes, seconds, clock).msLeft / 1000);
    minutesLeft = static_cast<int>(left / 60);
    secondsLeft = static_cast<int>(left % 60);
}
