#pragma once

#include "firing/TimerChoices.h"

// Which of the window's controls can be used now. Nothing that defines a
// running timer changes behind the user's back: what it was armed with
// stays as it is until Pause. While stopped, only what the chosen kind of
// timer reads is live, so that nothing on screen seems to add a second
// moment: countdown mode greys the clock's own controls and clock mode the
// countdown's; a program's end or a time without input greys both, the
// countdown box and the schedule. The 执行时机 row greys its own fields by
// the trigger it shows.
struct ControlStates {
    bool start = true;
    bool pause = false;
    bool timeOfDay = true;        // the clock picker
    bool countdownLength = false; // the countdown picker
    bool countdownBox = true;
    bool force = true;
    bool actions = true;
    bool triggerRow = true;       // 执行时机 with its program and minutes
    bool tabs = true;
    bool pages = true;

    bool operator==(const ControlStates& o) const
    {
        return start == o.start && pause == o.pause && timeOfDay == o.timeOfDay
            && countdownLength == o.countdownLength && countdownBox == o.countdownBox && force == o.force
            && actions == o.actions && triggerRow == o.triggerRow && tabs == o.tabs && pages == o.pages;
    }
};

inline ControlStates ControlStatesFor(bool running, TimerChoices::Kind kind)
{
    const bool clock = kind == TimerChoices::Kind::Clock;
    const bool countdown = kind == TimerChoices::Kind::Countdown;
    ControlStates s;
    s.start = !running;
    s.pause = running;
    s.timeOfDay = !running && clock;
    s.countdownLength = !running && countdown;
    s.countdownBox = !running && (clock || countdown);
    s.force = s.actions = s.triggerRow = !running;
    s.tabs = !running && clock;
    // In countdown mode the pages grey their own rule by the countdown
    // flag, as they always have.
    s.pages = !running && (clock || countdown);
    return s;
}
