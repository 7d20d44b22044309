#pragma once

#include "firing/ActionList.h"
#include "firing/ArmedAction.h"
#include "firing/FiringPlan.h"
#include "firing/StartPreview.h"
#include "firing/TimerChoices.h"
#include "firing/TriggerSet.h"
#include "firing/WarningSchedule.h"
#include "platform/ActionResult.h"
#include "platform/Clock.h"
#include "platform/TimeLimits.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

#include <cstdint>
#include <optional>

namespace platform {
class IdleMonitor;
class MediaPlayback;
class NetworkTraffic;
class PackageActivity;
class PowerActions;
class PowerInhibitors;
class ProcessorUsage;
class ProcessList;
class ProcessWatcher;
class ProgramLauncher;
class SleepMonitor;
class ClockChangeMonitor;
}  // namespace platform

// What the timer is doing, as every face tells it: the title, the tray's
// tip, --status and the warning all read this one answer.
struct TimerStatus {
    enum class State {
        Stopped,
        Running,  // a moment is known: the clock, a countdown, a postponed action, a trigger's warning
        Waiting,  // a trigger waits for something that has not happened yet
    };
    State state = State::Stopped;
    // What is armed while running; what Start would arm while stopped.
    TimerChoices::Kind kind = TimerChoices::Kind::Clock;
    bool postponed = false;
    bool scheduled = false;   // `moment` holds the coming action
    bool unreadable = false;  // the schedule cannot be read just now
    platform::SystemTime moment;
    QString awaited;  // "（firefox 结束后）" while a trigger waits
    QString action;   // the armed action's name, or the chosen one while stopped

    bool operator==(const TimerStatus& o) const;
    bool operator!=(const TimerStatus& o) const { return !(*this == o); }
};

// The one running timer behind the window, the tray, the command line and
// the start at login. It arms what the choices say at Start: the clock
// plan, a countdown or a trigger, and the action by its row id. After
// that, a change of the choices reaches what is armed only as the change
// rule says (firing/ChangeRule.h); nothing else re-arms. Every step it
// takes is told through its signals; the faces only show them and ask it
// named questions.
class TimerModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        const platform::Clock* clock = nullptr;
        platform::PowerActions* power = nullptr;
        platform::ProgramLauncher* launcher = nullptr;
        platform::ProcessWatcher* watcher = nullptr;
        platform::ProcessList* processes = nullptr;
        platform::IdleMonitor* idle = nullptr;
        platform::SleepMonitor* sleep = nullptr;  // may be null: the ticks alone notice a wake-up
        // May be null: out of sight the loop then looks at the clock once a
        // second, as nothing else would tell it the clock was set.
        platform::ClockChangeMonitor* clockChanges = nullptr;
        // May be null: the trigger that reads them is then not available.
        platform::NetworkTraffic* network = nullptr;
        platform::ProcessorUsage* processor = nullptr;
        platform::MediaPlayback* playback = nullptr;
        platform::PackageActivity* updates = nullptr;
        // May be null: no program is asked whether it holds the action back.
        platform::PowerInhibitors* inhibitors = nullptr;
        // Power actions on a thread of their own: the real ones wait on
        // logind and polkit; fakes answer at once.
        bool actionsInBackground = false;
    };

    // The warning's words for the armed action.
    struct Warned {
        QString name;
        QString description;
        // What a trigger's warning follows: "firefox 已退出"; empty for a
        // moment of the clock.
        QString happened;
    };

    // A request as a whole: choices to make together, then what to do with
    // the timer. Checked first, stored in one write, armed once.
    struct Request {
        enum class Loop { Keep, Start, Stop };
        TimerChoices::Change change;
        Loop loop = Loop::Keep;
    };
    struct Outcome {
        bool done = true;
        // Nothing was stored: the choices and the timer are as they were.
        bool untouched = false;
        QString why;
    };

    // While someone sees the digits, the loop looks ten times a second.
    static constexpr int LoopIntervalMs = 100;
    // Out of sight it sleeps until the next thing to do: the warning, the
    // action, the warning's next second, a trigger's next look. The system
    // wakes it when the clock is set or the computer resumes; where it
    // cannot, the loop looks once a second, as that is how soon a change
    // of the clock must be noticed.
    static constexpr int HiddenLoopIntervalMs = 1000;
    // Even when told of every change, a long sleep is cut into pieces this
    // long: a notice lost on the way costs a minute at most, never the action.
    static constexpr int LongestHiddenSleepMs = 60000;
    // How often a held action asks again whether it is still held back
    // (platform::timeLimits().heldMs, which a test may shorten).
    static constexpr int InhibitorRetryMs = platform::TimeLimits::UsualHeldMs;

    TimerModel(TimerChoices& choices, ActionList& actions, FiringPlan::ScheduleAnswer scheduledOn, Services services,
               QObject* parent = nullptr);
    ~TimerModel() override;

    // Arms what the choices say. False, with `why` for the user, when
    // nothing could be armed (a trigger refused); what ran before stops.
    bool Start(QString* why = nullptr);
    // The user's stop: Pause, "取消", --stop, the tray's stop.
    void Stop();
    // One look at the clock; the loop's timer calls it.
    void Tick();
    // The warning's two other buttons.
    void CarryOutNow();
    void Postpone();
    // The reminder's "推迟10分钟": the same text again ten real minutes
    // from now, whatever the timer does meanwhile.
    void RemindLater(const QString& text);
    // Shows a reminder put off before once its moment has come; a timer of
    // its own calls it, and tests after moving the clock.
    void RemindIfDue();
    bool ReminderPending() const { return remindAt_.has_value(); }
    // A schedule page stored a change of its rule.
    void ScheduleChanged();
    // Makes a request whole, or refuses it whole: what cannot be done (no
    // such program running, no such interface, a countdown of nothing, a
    // value that cannot be stored) leaves the choices, config.ini and the
    // timer exactly as they were.
    Outcome Commit(const Request& request);

    bool IsRunning() const { return loop_.isActive(); }
    // The action's moment came, and another program (an update, say) holds
    // a block on what it needs: it waits for that program.
    bool IsHeld() const { return hold_.active && hold_.blocked; }
    // Why the last Start armed nothing, empty when it armed.
    QString LastRefusal() const { return lastRefusal_; }
    TimerStatus Status() const;
    // Real milliseconds until the coming action, where one is known.
    std::optional<std::int64_t> MsLeft() const;
    // How long the loop may sleep before it has something to do.
    std::optional<std::int64_t> MsUntilNextEvent() const;
    // Why Start could not arm a kind with the choices as they are; empty
    // when it could. The 执行时机 row, the line before Start, Start and the
    // command line all ask this.
    QString Unavailable(TimerChoices::Kind kind);
    // The same for the kind the given choices select, with their values:
    // for a change checked before it is made.
    QString Unavailable(const TimerChoices& choices);
    // What Start would do now; `action` and `postponedOfKind` as the last
    // status said, so that asking once a second reads no file.
    StartPreview Preview(const QString& action, bool postponedOfKind);

    // The display's text and whether it shows: a trigger that waits has
    // nothing to count.
    QString DisplayText() const { return displayText_; }
    bool DisplayShown() const { return displayShown_; }
    Warned WarnedAction() const { return warned_; }
    bool IsWarningOpen() const { return warningOpen_; }

    // Whether anyone sees the digits: the loop's pace follows.
    void SetWatched(bool watched);
    int LoopInterval() const { return loop_.interval(); }
    // `longestSleepMs` is what the loop may sleep out of sight at most.
    static int LoopIntervalFor(bool watched, std::optional<std::int64_t> msToNext,
                               int longestSleepMs = LongestHiddenSleepMs);
    // Whether the system tells the loop of a change of the clock, so that
    // out of sight it need not look for one.
    bool ToldOfClockChanges() const { return toldOfClockChanges_; }

    TimerChoices& Choices() { return choices_; }

signals:
    void displayChanged();
    // The status may read differently now.
    void statusChanged();
    void warningChanged(const WarningSchedule::Decision& decision, const QString& moment);
    // Something the user must be told; nothing stops for it.
    void notice(const QString& text);
    // A reminder's text to show, in its own window and as a notification.
    void reminder(const QString& text);
    // An action not carried out because it came due too long ago.
    void missed(const QString& text);
    void started();
    // Armed afresh, whether or not it was running before: a start from the
    // command line while running, or a change of kind.
    void armed();
    // `byUser` for the user's stop; false when the timer ended by itself
    // (a countdown ran out, a trigger fired).
    void stopped(bool byUser);

private:
    // What Start would refuse for the choices `c`, before anything changes.
    QString Refusal(const TimerChoices& c);
    void OnChoiceChanged(TimerChoices::Field field);
    // What a change that is stored does to the timer, by the change rule.
    void AfterChange(TimerChoices::Fields given, TimerChoices::Kind after, Outcome* outcome);
    // Arms one kind with the choices as they are; the action stays taken.
    bool ArmKind(TimerChoices::Kind kind, QString* why);
    void TakeAction();
    void TriggerTick();
    void ClockTick();
    void Fire(const platform::SystemTime& moment, bool clockMoment);
    void StartLoop();
    void StopLoop(bool byUser = false);
    void Pace();
    void CloseWarning();
    void UpdateWarning();
    void SetDisplay(const QString& text, bool shown);
    void ReportStatus();
    // The trigger's wait is over, whatever comes next.
    void EndTrigger();
    void WatchSleep();
    void WatchClockChanges();
    // The moment came: the action is carried out once no program blocks it.
    void CarryOutUnlessHeld();
    void AskInhibitors();
    void OnInhibitors(unsigned generation, const QString& blockers, const QString& names);
    void HoldTick();
    void EndHold();
    void CarryOutHeld();

    TimerChoices& choices_;
    ActionList& actions_;
    Services services_;
    const platform::Clock& clock_;
    FiringPlan::ScheduleAnswer scheduledOn_;
    FiringPlan plan_;
    TriggerSet triggers_;
    ArmedAction action_;
    QTimer loop_;
    TimerChoices::Kind armedKind_ = TimerChoices::Kind::Clock;
    bool postponed_ = false;
    bool triggerWaiting_ = false;
    Warned warned_;
    QString lastRefusal_;
    QString displayText_;
    bool displayShown_ = false;
    bool warningOpen_ = false;
    bool watchingSleep_ = false;
    bool watchingClock_ = false;
    bool toldOfClockChanges_ = false;
    bool watched_ = true;
    // A request being committed: its fields are heard together, not one by one.
    bool committing_ = false;
    struct Hold {
        bool active = false;
        bool blocked = false;      // the last answer named a program
        bool wasBlocked = false;   // one did since the moment came
        bool loopForHold = false;  // the loop runs only while the action is held
        bool asking = false;
        std::string what;          // "shutdown" or "sleep"
        QString blockers;          // "“软件更新”结束（正在安装更新）"
        QString names;             // "“软件更新”"
        std::int64_t nextAskMs = 0;                // on sinceBootMs
        std::optional<std::int64_t> carryAtMs;     // released: the warning's end
        int lastSecondsLeft = -1;
    };
    Hold hold_;
    // What the line before Start last heard of programs holding the action back.
    bool previewAsking_ = false;
    std::string previewWhat_;
    std::int64_t previewNextAskMs_ = 0;
    QString previewHeldBy_;
    unsigned holdGeneration_ = 0;
    std::optional<std::int64_t> remindAt_;  // on sinceBootMs
    QString remindText_;
    QTimer remindLook_;
    mutable TimerStatus lastStatus_;
    std::int64_t lastStatusDay_ = 0;
};
