#pragma once

#include "firing/ActionList.h"
#include "firing/ExitTrigger.h"
#include "firing/FiringPlan.h"
#include "firing/ActivityGauges.h"
#include "firing/IdleTrigger.h"
#include "firing/QuietTrigger.h"
#include "firing/TimerChoices.h"
#include "firing/WarningSchedule.h"
#include "platform/ActionResult.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

#include <cstdint>
#include <optional>

class ActionRunner;

namespace platform {
class IdleMonitor;
class MediaPlayback;
class NetworkTraffic;
class PowerActions;
class ProcessorUsage;
class ProcessList;
class ProcessWatcher;
class ProgramLauncher;
class SleepMonitor;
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
// the start at login. It arms what the choices say at Start and nothing
// else until the next Start: the clock plan, a countdown or a trigger, and
// the action by its row id. Every step it takes is told through its
// signals; the faces only show them.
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
        // May be null: the trigger that reads them is then not available.
        platform::NetworkTraffic* network = nullptr;
        platform::ProcessorUsage* processor = nullptr;
        platform::MediaPlayback* playback = nullptr;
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

    static constexpr int LoopIntervalMs = 100;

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
    // A schedule page stored a change of its rule.
    void ScheduleChanged();

    bool IsRunning() const { return loop_.isActive(); }
    // Why the last Start armed nothing, empty when it armed.
    QString LastRefusal() const { return lastRefusal_; }
    TimerStatus Status() const;
    // Real milliseconds until the coming action, where one is known.
    std::optional<std::int64_t> MsLeft() const;
    // How long the loop may sleep before it has something to do.
    std::optional<std::int64_t> MsUntilNextEvent() const;

    // The display's text and whether it shows: a trigger that waits has
    // nothing to count.
    QString DisplayText() const { return displayText_; }
    bool DisplayShown() const { return displayShown_; }
    Warned WarnedAction() const { return warned_; }
    bool IsWarningOpen() const { return warningOpen_; }

    // The start at login: clock mode is armed again when it was armed as
    // the last run ended. Returns whether it was.
    bool ArmForLogin();
    // The moment at the configured time of day that came due while Vesper
    // was not running, found from the last session's end.
    std::optional<platform::SystemTime> MissedWhileOff() const;
    // A plain start: a schedule the window shows as stopped is not armed at
    // the next login.
    void ForgetArmingUnlessRunning();

    QTimer& LoopTimer() { return loop_; }
    const FiringPlan& Plan() const { return plan_; }
    ExitTrigger& Exit() { return exit_; }
    IdleTrigger& Idle() { return idle_; }
    QuietTrigger& NetworkIdle() { return network_; }
    QuietTrigger& CpuIdle() { return cpu_; }
    QuietTrigger& Playback() { return playback_; }
    // Whether a trigger waits for the user, the program or the quiet, not
    // for the clock.
    static bool IsTriggerKind(TimerChoices::Kind kind);
    // Why the trigger of this kind cannot be armed here; empty when it can.
    QString TriggerUnavailable(TimerChoices::Kind kind);
    TimerChoices& Choices() { return choices_; }
    ActionList& Actions() { return actions_; }
    // Whether an idle time can be had on this desktop; the reason when not.
    QString IdleUnavailable() const { return idle_.Unavailable(); }

signals:
    void displayChanged();
    // The status may read differently now.
    void statusChanged();
    void warningChanged(const WarningSchedule::Decision& decision, const QString& moment);
    // Something the user must be told; nothing stops for it.
    void notice(const QString& text);
    // An action not carried out because it came due too long ago.
    void missed(const QString& text);
    void started();
    // `byUser` for the user's stop; false when the timer ended by itself
    // (a countdown ran out, a trigger fired).
    void stopped(bool byUser);

private:
    struct Armed {
        TimerChoices::Kind kind = TimerChoices::Kind::Clock;
        long long actionId = -1;
        QString actionName;
        bool warns = false;
        bool force = false;
        bool postponed = false;
        bool triggerWaiting = false;
    };

    void OnChoiceChanged(TimerChoices::Field field);
    void TakeAction();
    void TriggerTick();
    void ClockTick();
    void Fire(const platform::SystemTime& moment, bool clockMoment);
    void StartLoop();
    void StopLoop(bool byUser = false);
    void CloseWarning();
    void UpdateWarning();
    void SetDisplay(const QString& text, bool shown);
    void ReportStatus();
    void OnActionFinished(const QString& name, const platform::ActionResult& result);
    bool TriggerArmed() const;
    // The armed trigger's look, time left and words for what it awaits.
    TriggerDecision ArmedTriggerTick();
    std::optional<std::int64_t> TriggerMsLeft() const;
    QString TriggerAwaited() const;
    // What happened, for the warning: "firefox 已退出".
    QString TriggerHappened() const;
    // The trigger's wait is over, whatever comes next.
    void EndTrigger();
    void DisarmTriggers();
    QString ArmTrigger(TimerChoices::Kind kind);
    QuietTrigger* Quiet(TimerChoices::Kind kind);
    const QuietTrigger* Quiet(TimerChoices::Kind kind) const;
    // The trigger of a kind; none for the clock and the countdown.
    ArmedTrigger* Trigger(TimerChoices::Kind kind);
    std::array<const ArmedTrigger*, 5> AllTriggers() const;
    const ArmedTrigger* Trigger(TimerChoices::Kind kind) const;

    TimerChoices& choices_;
    ActionList& actions_;
    Services services_;
    const platform::Clock& clock_;
    FiringPlan::ScheduleAnswer scheduledOn_;
    FiringPlan plan_;
    ExitTrigger exit_;
    IdleTrigger idle_;
    NetworkGauge networkGauge_;
    CpuGauge cpuGauge_;
    PlaybackGauge playbackGauge_;
    QuietTrigger network_;
    QuietTrigger cpu_;
    QuietTrigger playback_;
    ActionRunner* runner_ = nullptr;
    QTimer loop_;
    Armed armed_;
    Warned warned_;
    QString lastRefusal_;
    QString displayText_;
    bool displayShown_ = false;
    bool warningOpen_ = false;
    bool watchingSleep_ = false;
    bool restarting_ = false;
    mutable TimerStatus lastStatus_;
    std::int64_t lastStatusDay_ = 0;
};
