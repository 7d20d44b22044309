#pragma once

#include "firing/WarningSchedule.h"
#include "platform/Clock.h"
#include "timevalue/PreciseTime.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

// Everything that decides when the chosen action happens, without a window:
// Start and stop, what each 100 ms tick shows or fires, the warning before
// the action, "carry out now", postponing, the overdue rule and the next
// moment with its date. The window, the notification icon and the command
// line drive it and show what it answers; none of them decides anything.
//
// Ticks only say "look again now". What happens is worked out from the
// clock: a countdown and a postponed action run against a deadline on the
// time since boot, so neither a stall, a sleep nor a change of the clock
// makes them late or early; in clock mode a configured second that no tick
// saw is still noticed by the first tick after it, and how late it is, is
// measured in real time, so that summer time does not bend the overdue
// rule.
class FiringPlan {
public:
    // An action that came due longer ago than this is not carried out: the
    // computer slept through it, or the clock was set far ahead, and a
    // power-off out of the blue would take the user by surprise.
    static constexpr std::int64_t GraceMs = 60000;
    // "推迟 10 分钟": ten real minutes from the click.
    static constexpr std::int64_t PostponeMs = 10 * 60 * 1000;
    // How far ahead the schedule is asked for the next allowed day.
    static constexpr int LookAheadDays = 366;

    // Whether the schedule allows the day of this local time; Unknown when
    // the rule could not be read just now (a file another program holds),
    // which is asked again rather than taken for "no".
    enum class Answer { No, Yes, Unknown };
    using ScheduleQuestion = std::function<bool(const platform::SystemTime& day)>;
    using ScheduleAnswer = std::function<Answer(const platform::SystemTime& day)>;
    // How long an unknown answer stands before the schedule is asked again.
    static constexpr std::int64_t RetryUnknownMs = 1000;
    // Whether the chosen action is one to warn of; asked once per coming
    // action, when its warning is due.
    using WarnQuestion = std::function<bool()>;

    enum class Step {
        Show,           // put the text on the display
        Hold,           // the configured second, or not running: leave the display
        Fire,           // carry out the action; the loop keeps running
        CountdownDone,  // the loop has stopped: carry out the action
        Missed,         // due more than GraceMs ago: not carried out; a countdown stops
    };

    struct Tick {
        Step step = Step::Hold;
        std::string text;             // for Show
        platform::SystemTime moment;  // Fire, CountdownDone, Missed: when the action was due
        std::int64_t lateMs = 0;      // how long after that moment, in real time
    };

    // The action that happens next if nothing intervenes.
    struct Upcoming {
        bool scheduled = false;       // false: nothing will happen within LookAheadDays
        bool unknown = false;         // the schedule could not be read: not known yet
        platform::SystemTime moment;  // the local time it happens
        std::int64_t msLeft = 0;      // real time left; zero or less once due
        std::int64_t key = 0;         // tells one coming action from the next
        bool postponed = false;
    };

    FiringPlan(const platform::Clock& clock, ScheduleQuestion scheduledOn);
    FiringPlan(const platform::Clock& clock, ScheduleAnswer scheduledOn);

    // The configured time of day of clock mode; a change counts from the
    // next tick on.
    void SetTimeOfDay(int hours, int minutes, int seconds);
    // Seconds of warning before an action; 0 for none.
    void SetLeadSeconds(int seconds) { leadSeconds_ = seconds; }
    void SetWarnQuestion(WarnQuestion question) { warnQuestion_ = std::move(question); }
    // A rule or the chosen page changed: the next allowed day is looked
    // for again.
    void ScheduleChanged() { ++scheduleGeneration_; }

    // Start: takes the countdown length afresh (a stop keeps no position)
    // and returns the first text of the display. In clock mode a moment
    // that is due and not yet handled survives a stop and a new Start. In
    // both modes a postponed action still ahead comes back at its postponed
    // moment; one that came due while stopped is dropped, since the user
    // had stopped it.
    std::string Start(bool countdown, int hours, int minutes, int seconds);
    // A countdown of PostponeMs that stands for an action put off: what a
    // trigger's "推迟 10 分钟" turns into.
    std::string StartPostponed();
    // Whether a postponed action is pending, running or not.
    bool HasPostponed() const { return postponedBootMs_ != None; }
    // A put-off action whose moment is still to come: Start brings it back.
    bool PostponedAhead() const { return postponedBootMs_ != None && postponedBootMs_ > clock_.sinceBootMs(); }
    // What the user set changed: an action put off under the old setting
    // is not carried out under the new one.
    void DropPostponed() { postponedBootMs_ = None; }
    void Stop();
    bool IsRunning() const { return running_; }
    bool IsCountdown() const { return countdown_; }

    // One tick of the loop; reads the clock once. In clock mode the
    // schedule is asked only when a configured moment is due, about the
    // date of that moment.
    Tick OnTick();

    Upcoming Next() const;

    // What Next() would answer right after Start with these settings, the
    // plan left as it is: the moment the window promises before Start. A
    // configured second that is now counts, as Start would fire it; a
    // postponed action still ahead comes back as Start brings it back.
    Upcoming NextIfStarted(bool countdown, std::int64_t lengthSeconds, std::int64_t timeOfDaySeconds) const;

    // How long the loop may sleep before something changes: the warning
    // opening, or the action itself. Nothing while stopped or unscheduled.
    std::optional<std::int64_t> MsUntilNextChange() const;

    // What the warning window does now; asked after every tick and every
    // change. The warning never holds the action up.
    WarningSchedule::Decision Warning();

    // The warning's "立即执行": true when the coming action is to be carried
    // out now. It counts as that action, which therefore does not fire
    // again when its moment comes. A countdown stops.
    bool CarryOutNow();
    // The warning's "推迟 10 分钟": the coming action, due or not, happens
    // PostponeMs of real time from now instead. In clock mode the days
    // after keep the configured time.
    void Postpone();

private:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();
    // What SearchFrom and DueUnseen answer while the schedule cannot be read.
    static constexpr std::int64_t Unreadable = None + 1;

    Tick CountdownTick();
    Tick ClockTick();
    Upcoming CountdownNext() const;
    Upcoming ClockNext() const;
    // The first allowed moment at or after `fromSecond`, a local second
    // at the configured time of day; None when there is none.
    struct SearchCache {
        bool valid = false;
        std::int64_t from = 0, handled = 0;
        int generation = 0;
        std::int64_t found = 0;
        bool unknown = false;
        std::int64_t askedBootMs = 0;
    };
    std::int64_t SearchFrom(std::int64_t fromSecond) const { return SearchFrom(fromSecond, search_); }
    std::int64_t SearchFrom(std::int64_t fromSecond, SearchCache& cache) const;
    // Real milliseconds from now to a local moment, negative once past.
    std::int64_t RealMsUntil(std::int64_t localMs) const;
    // The local time of a point on the time since boot.
    std::int64_t LocalAtBoot(std::int64_t bootMs) const;
    // A due moment that no tick has handled yet, or None.
    std::int64_t DueUnseen() const;

    const platform::Clock& clock_;
    Answer Ask(const platform::SystemTime& day) const;

    ScheduleAnswer scheduledOn_;
    WarnQuestion warnQuestion_;
    int leadSeconds_ = WarningSchedule::DefaultLeadSeconds;
    std::int64_t timeOfDay_ = 0;  // seconds after midnight

    bool running_ = false;
    bool countdown_ = false;
    PreciseTime startTime_;

    // Countdown: when it runs out, in time since boot, and the difference
    // between local time and time since boot that turns it into a time of
    // day; taken again when the clock is set.
    std::int64_t deadlineMs_ = 0;
    mutable std::int64_t localMinusBoot_ = 0;

    // Clock mode, in seconds of the local calendar: the last second a tick
    // has looked at, so that a moment between two ticks is not lost.
    std::int64_t lastSeenSecond_ = None;
    // The moment last carried out, postponed or given up, kept across
    // Start so that Start pressed again in the firing second does not fire
    // twice, and a local time that comes round twice as the clocks go back
    // fires once.
    std::int64_t handledMoment_ = None;
    // The moment a tick last carried out or gave up. A click handled later
    // in that same second marks the next moment handled, and must not make
    // this one due again.
    std::int64_t firedMoment_ = None;
    // A postponed action's deadline in time since boot, or None.
    std::int64_t postponedBootMs_ = None;
    // A due moment whose day could not be asked about yet, and when it was
    // last asked, in time since boot.
    std::int64_t unsureMoment_ = None;
    std::int64_t unsureAskedBootMs_ = None;

    // The next allowed moment, looked for again when what it depends on
    // changes.
    int scheduleGeneration_ = 0;
    // The start of a search fixes its time of day, so the key needs none.
    mutable SearchCache search_;
    // Kept apart, so that asking what Start would do never costs the
    // running plan its answer.
    mutable SearchCache previewSearch_;
    // The schedule's answer about a due moment, asked once per moment.
    mutable std::int64_t dueAskedFor_ = None;
    mutable bool dueAnswer_ = false;

    WarningSchedule warning_;
};
