#pragma once

#include "platform/Clock.h"
#include "timevalue/PreciseTime.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

// The clock and countdown loop without its window: what Start shows, and
// what each 100 ms tick asks the window to do. The window feeds it the
// stored settings and a clock and carries out what it answers.
//
// Ticks only say "look again now". What happens is worked out from the
// clock: a countdown runs against a deadline on the time since boot, so a
// stall or a sleep does not make it late, and in clock mode a configured
// second that no tick saw is still noticed by the first tick after it.
class ShutdownLoop {
public:
    // An action that came due longer ago than this is not carried out: the
    // computer slept through it, or the clock was set far ahead, and a
    // power-off out of the blue would take the user by surprise.
    static constexpr std::int64_t GraceMs = 60000;

    enum class Step {
        Show,           // put the text on the display
        Hold,           // the configured second, not (or no longer) to fire: leave the display
        Fire,           // carry out the action; the loop keeps running
        CountdownDone,  // stop the loop and carry out the action
        Missed,         // due more than GraceMs ago: not carried out; a countdown stops
    };

    struct Tick {
        Step step = Step::Hold;
        std::string text;             // for Show
        platform::SystemTime moment;  // Fire, CountdownDone, Missed: when the action was due
        std::int64_t lateMs = 0;      // how long after that moment the tick came
    };

    // The action the loop will carry out next if nothing intervenes.
    struct Upcoming {
        std::int64_t msLeft = 0;      // negative once due
        platform::SystemTime moment;  // the local time it happens
        std::int64_t key = 0;         // tells one coming action from the next
        bool postponed = false;       // clock mode: a postponed action, which the schedule already allowed
    };

    // Whether the schedule allows the day of this local time.
    using ScheduleQuestion = std::function<bool(const platform::SystemTime& day)>;

    // Start: takes the countdown length afresh (Pause keeps no position)
    // and returns the first text of the display.
    std::string Start(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock);

    // One tick of timer 101; reads the clock once. In clock mode
    // `scheduledOn` is asked only when a configured moment is due, about
    // the date of that moment.
    Tick OnTick(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock,
                const ScheduleQuestion& scheduledOn);

    // In clock mode `hours`, `minutes` and `seconds` are the configured
    // time of day; a countdown ignores them.
    Upcoming Next(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock) const;

    // The coming action, once, `ms` later. In clock mode the configured
    // time stays as it is for the days after.
    void Postpone(bool countdown, const Upcoming& next, std::int64_t ms);

    // The coming action was carried out ahead of its time: clock mode does
    // not carry it out again when its moment comes.
    void CarriedOutEarly(bool countdown, const Upcoming& next);

    // Minutes and seconds left until the action.
    void TimeLeft(bool countdown, int hours, int minutes, int seconds, const platform::Clock& clock,
                  int& minutesLeft, int& secondsLeft) const;

private:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();

    Tick CountdownTick(const platform::Clock& clock);
    Tick ClockTick(int hours, int minutes, int seconds, const platform::Clock& clock,
                   const ScheduleQuestion& scheduledOn);

    PreciseTime startTime_;
    // Countdown: when it runs out, in time since boot.
    std::int64_t deadlineMs_ = 0;
    // Clock mode, in seconds of the local calendar: the last second a tick
    // has looked at, so that a moment between two ticks is not lost.
    std::int64_t lastSeenSecond_ = None;
    // The moment last carried out (or given up), kept across Start so that
    // Start pressed again in the firing second does not fire twice, and a
    // local time that comes round twice as the clocks go back fires once.
    std::int64_t handledMoment_ = None;
    // A postponed action's local time in milliseconds, or None.
    std::int64_t postponedMs_ = None;
};
