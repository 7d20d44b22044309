#pragma once

// Which of the window's controls can be used now. Nothing that defines a
// running timer changes behind the user's back: what it was armed with
// stays as it is until Pause. While stopped, countdown mode greys the
// clock's own controls and clock mode the countdown's.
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

inline ControlStates ControlStatesFor(bool running, bool countdown)
{
    ControlStates s;
    s.start = !running;
    s.pause = running;
    s.timeOfDay = !running && !countdown;
    s.countdownLength = !running && countdown;
    s.countdownBox = s.force = s.actions = s.triggerRow = s.pages = !running;
    s.tabs = !running && !countdown;
    return s;
}
