#include "app/ShutdownLoop.h"

namespace {

const char* const DisplayFormat = "%H:%M:%S.%s";
const PreciseTimeSpan TickStep(0, 0, 0, 0, 100, 0, 0);

// The display shows every value 1 ms below its tenth (00:44:59.899 after
// 00:45:00.000), which reads better than a display that seems to lag.
PreciseTimeSpan displayOffset()
{
    return PreciseTimeSpan(PreciseTimeStatus::Valid, 200);
}

long long secondOfDate(const platform::SystemTime& t)
{
    return ((static_cast<long long>(t.wYear) * 13 + t.wMonth) * 32 + t.wDay) * 86400LL
        + t.wHour * 3600LL + t.wMinute * 60LL + t.wSecond;
}

}  // namespace

std::string ShutdownLoop::Start(bool countdown, int hours, int minutes, int seconds, const platform::SystemTime& now)
{
    startTime_.FromSystemTime(now);
    firedSecond_ = -1;
    if (countdown) {
        remaining_ = PreciseTimeSpan(0, hours, minutes, seconds, 0, 0, 0);
        return remaining_.Format(DisplayFormat);
    }
    return startTime_.Format(DisplayFormat);
}

ShutdownLoop::Tick ShutdownLoop::OnTick(bool countdown, int hours, int minutes, int seconds,
                                        const platform::SystemTime& now,
                                        const std::function<bool()>& scheduledToday)
{
    Tick tick;
    if (countdown) {
        // Counts ticks, not elapsed time: the clock is never consulted.
        remaining_ = remaining_ - TickStep;
        shownRemaining_ = remaining_ - displayOffset();
        if (!(remaining_ < TickStep)) {
            tick.step = Step::Show;
            tick.text = shownRemaining_.Format(DisplayFormat);
        } else {
            tick.step = Step::CountdownDone;
        }
        return tick;
    }

    const PreciseTimeSpan timeOfDay(0, now.wHour, now.wMinute, now.wSecond, 0, 0, 0);
    const PreciseTimeSpan target(0, hours, minutes, seconds, 0, 0, 0);
    if (timeOfDay != target) {
        tick.step = Step::Show;
        tick.text = PreciseTimeSpan(0, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, 0, 0).Format(DisplayFormat);
        return tick;
    }
    // The configured second: the display stands still, and the action is
    // carried out once, on the first tick of the second that the schedule
    // allows.
    tick.step = Step::Hold;
    const long long second = secondOfDate(now);
    if (firedSecond_ != second && scheduledToday()) {
        firedSecond_ = second;
        tick.step = Step::Fire;
    }
    return tick;
}

void ShutdownLoop::TimeLeft(bool countdown, int hours, int minutes, int seconds, const platform::SystemTime& now,
                            int& minutesLeft, int& secondsLeft) const
{
    long long left = 0;
    if (countdown) {
        left = remaining_.GetTicks() / 10000000;
        if (left < 0)
            left = 0;
    } else {
        const long long target = hours * 3600LL + minutes * 60LL + seconds;
        const long long current = now.wHour * 3600LL + now.wMinute * 60LL + now.wSecond;
        left = ((target - current) % 86400 + 86400) % 86400;
    }
    minutesLeft = static_cast<int>(left / 60);
    secondsLeft = static_cast<int>(left % 60);
}
