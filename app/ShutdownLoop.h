#pragma once

#include "platform/Clock.h"
#include "timevalue/PreciseTime.h"

#include <functional>
#include <string>

// The clock and countdown loop without its window: what Start shows, and
// what each 100 ms tick asks the window to do. The window feeds it the
// stored settings and the local time and carries out what it answers.
class ShutdownLoop {
public:
    enum class Step {
        Show,           // put the text on the display
        Hold,           // the configured second, not (or no longer) to fire: leave the display
        Fire,           // carry out the action; the loop keeps running
        CountdownDone,  // stop the loop and carry out the action
    };

    struct Tick {
        Step step = Step::Hold;
        std::string text;  // for Show
    };

    // Start: takes the countdown length afresh (Pause keeps no position)
    // and returns the first text of the display.
    std::string Start(bool countdown, int hours, int minutes, int seconds, const platform::SystemTime& now);

    // One tick of timer 101. In clock mode `scheduledToday` is asked only
    // in the configured second.
    Tick OnTick(bool countdown, int hours, int minutes, int seconds, const platform::SystemTime& now,
                const std::function<bool()>& scheduledToday);

    // Minutes and seconds left until the action: of the countdown, or in
    // clock mode until the configured time of day comes round next.
    void TimeLeft(bool countdown, int hours, int minutes, int seconds, const platform::SystemTime& now,
                  int& minutesLeft, int& secondsLeft) const;

private:
    PreciseTime startTime_;
    PreciseTimeSpan remaining_;
    PreciseTimeSpan shownRemaining_;
    // The configured second in which the action was last carried out, so
    // that the ten ticks of that second carry it out once.
    long long firedSecond_ = -1;
};
