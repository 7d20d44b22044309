#include "firing/TimerModel.h"

#include "firing/ChangeRule.h"
#include "firing/FiringTexts.h"
#include "firing/PowerDispatch.h"
#include "firing/ScheduleArming.h"
#include "firing/TriggerTexts.h"
#include "platform/ClockChangeMonitor.h"
#include "platform/PowerInhibitors.h"
#include "platform/SleepMonitor.h"
#include "storage/Ini.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TimerModel", text);
}

// What logind is asked about for an action: the power actions only; a lock,
// a reminder or a program is nobody's to hold back.
const char* InhibitedKind(long long id)
{
    switch (id) {
    case ActionPowerOff:
    case ActionRestart:
    case ActionLogOff:
        return "shutdown";
    case ActionHibernate:
    case ActionSuspend:
        return "sleep";
    default:
        return nullptr;
    }
}

// "“软件更新”结束（正在安装更新）", or several joined; `names` gets the
// programs alone ("“软件更新”").
QString BlockersText(const std::vector<platform::Inhibitor>& blocks, QString& names)
{
    const auto why = [](const platform::Inhibitor& block) {
        const QString text = QString::fromStdString(block.why);
        return text.isEmpty() ? QString() : tr("（%1）").arg(text);
    };
    if (blocks.size() == 1) {
        names = tr("“%1”").arg(QString::fromStdString(blocks.front().who));
        return names + tr("结束") + why(blocks.front());
    }
    QStringList each;
    QStringList who;
    for (const platform::Inhibitor& block : blocks) {
        who << tr("“%1”").arg(QString::fromStdString(block.who));
        each << who.constLast() + why(block);
    }
    names = who.join(tr("和"));
    return each.join(tr("和")) + tr("结束");
}

bool SameMoment(const platform::SystemTime& a, const platform::SystemTime& b)
{
    return platform::LocalMs(a) / 1000 == platform::LocalMs(b) / 1000;
}

}  // namespace

bool TimerStatus::operator==(const TimerStatus& o) const
{
    return state == o.state && kind == o.kind && postponed == o.postponed && scheduled == o.scheduled
        && unreadable == o.unreadable && (!scheduled || SameMoment(moment, o.moment)) && awaited == o.awaited
        && action == o.action;
}

TimerModel::TimerModel(TimerChoices& choices, ActionList& actions, FiringPlan::ScheduleAnswer scheduledOn,
                       Services services, QObject* parent)
    : QObject(parent),
      choices_(choices),
      actions_(actions),
      services_(services),
      clock_(services.clock ? *services.clock : platform::localClock()),
      scheduledOn_(std::move(scheduledOn)),
      plan_(clock_, FiringPlan::ScheduleAnswer([this](const platform::SystemTime& day) { return scheduledOn_(day); })),
      triggers_({services.watcher, services.processes, services.idle, services.network, services.processor,
                 services.playback, services.updates},
                clock_),
      action_(actions, *services.power, *services.launcher, services.actionsInBackground)
{
    connect(&action_, &ArmedAction::notice, this, &TimerModel::notice);
    connect(&action_, &ArmedAction::reminder, this, &TimerModel::reminder);
    // Only says "look again": the moment itself is read from the clock.
    remindLook_.setInterval(1000);
    connect(&remindLook_, &QTimer::timeout, this, &TimerModel::RemindIfDue);

    loop_.setTimerType(Qt::PreciseTimer);
    loop_.setInterval(LoopIntervalMs);
    connect(&loop_, &QTimer::timeout, this, &TimerModel::Tick);

    plan_.SetWarnQuestion([this] { return action_.Warns(); });
    // Both report on the user-interface thread: look at once.
    triggers_.SetOnChange([this] { TriggerTick(); });
    choices_.Listen([this](TimerChoices::Field field) { OnChoiceChanged(field); });
}

TimerModel::~TimerModel() = default;

QString TimerModel::Unavailable(TimerChoices::Kind kind)
{
    return triggers_.Unavailable(kind, choices_);
}

QString TimerModel::Unavailable(const TimerChoices& choices)
{
    return triggers_.Unavailable(choices.Effective(), choices);
}

StartPreview TimerModel::Preview(const QString& action, bool postponedOfKind)
{
    StartPreview preview = PreviewStart(choices_, plan_, action, postponedOfKind,
                                        [this](TimerChoices::Kind kind) { return Unavailable(kind); });
    const char* what = InhibitedKind(choices_.ActionId());
    if (!what || !services_.inhibitors)
        return preview;
    // Asked now and then, never waited for: the line shows the last answer
    // and is drawn again when another comes.
    const std::int64_t now = clock_.sinceBootMs();
    if (!previewAsking_ && (what != previewWhat_ || now >= previewNextAskMs_)) {
        previewAsking_ = true;
        previewWhat_ = what;
        previewNextAskMs_ = now + platform::timeLimits().heldMs;
        services_.inhibitors->ask(what, [this](std::vector<platform::Inhibitor> blocks) {
            previewAsking_ = false;
            QString names;
            const QString heldBy = blocks.empty() ? QString() : BlockersText(blocks, names);
            if (heldBy == previewHeldBy_)
                return;
            previewHeldBy_ = heldBy;
            emit statusChanged();
        });
    }
    if (what == previewWhat_)
        preview.heldBy = previewHeldBy_;
    return preview;
}

QString TimerModel::Refusal(const TimerChoices& c)
{
    const TimerChoices::Kind kind = c.Effective();
    if (kind == TimerChoices::Kind::Countdown && c.CountdownLength() == TimerChoices::Hms{0, 0, 0}
        && !plan_.PostponedAhead())
        return tr("倒计时为 0:00:00，动作会立即执行，没有开始计时：请设定至少一秒的时长。");
    return triggers_.Unavailable(kind, c);
}

void TimerModel::OnChoiceChanged(TimerChoices::Field field)
{
    // A request hears its fields together once they are all stored.
    if (committing_)
        return;
    AfterChange(field, choices_.Effective(), nullptr);
}

void TimerModel::AfterChange(TimerChoices::Fields given, TimerChoices::Kind after, Outcome* outcome)
{
    if (given.Has(TimerChoices::Field::Page))
        plan_.ScheduleChanged();
    if (!IsRunning()) {
        if (given.Has(TimerChoices::Field::Countdown) || given.Has(TimerChoices::Field::Trigger))
            SetDisplay(QString(), false);
        // An action put off under the old moment is not the user's plan
        // under the new one; under another action or force it still is.
        if (EffectOfChange(given, armedKind_, after) >= ChangeEffect::Replan) {
            plan_.DropPostponed();
            postponed_ = false;
        }
        ReportStatus();
        return;
    }
    QString why;
    switch (EffectOfChange(given, armedKind_, after)) {
    case ChangeEffect::None:
        break;
    case ChangeEffect::KeepDeadline:
        TakeAction();
        break;
    case ChangeEffect::Replan:
    case ChangeEffect::Rearm:
        plan_.DropPostponed();
        postponed_ = false;
        if (!ArmKind(after, &why)) {
            // Checked before it was stored, so only a race gets here (the
            // program ended in between): nothing waits now.
            Stop();
            lastRefusal_ = why;
            if (outcome) {
                outcome->done = false;
                outcome->why = why;
            } else {
                emit notice(why);
            }
        }
        break;
    }
    ReportStatus();
    // A new moment, or an action that warns where the last did not.
    Pace();
}

TimerModel::Outcome TimerModel::Commit(const Request& request)
{
    Outcome outcome;
    const TimerChoices::Fields given = request.change.Given();
    const TimerChoices after = choices_.With(request.change);
    const TimerChoices::Kind kind = after.Effective();
    const bool arms = request.loop == Request::Loop::Start
        ? (!IsRunning() || EffectOfChange(given, armedKind_, kind) >= ChangeEffect::Replan)
        : request.loop == Request::Loop::Keep && IsRunning()
              && EffectOfChange(given, armedKind_, kind) >= ChangeEffect::Replan;
    if (arms) {
        const QString refusal = Refusal(after);
        if (!refusal.isEmpty()) {
            outcome.done = false;
            outcome.untouched = true;
            outcome.why = refusal;
            return outcome;
        }
    }
    committing_ = true;
    QString why;
    const bool stored = choices_.Apply(request.change, &why);
    committing_ = false;
    if (!stored) {
        outcome.done = false;
        outcome.untouched = true;
        outcome.why = why;
        return outcome;
    }
    switch (request.loop) {
    case Request::Loop::Stop:
        Stop();
        AfterChange(given, kind, &outcome);
        break;
    case Request::Loop::Start:
        if (!IsRunning()) {
            if (given.Has(TimerChoices::Field::Page))
                plan_.ScheduleChanged();
            if (!Start(&why)) {
                outcome.done = false;
                outcome.why = why;
            }
            break;
        }
        [[fallthrough]];
    case Request::Loop::Keep:
        AfterChange(given, kind, &outcome);
        break;
    }
    return outcome;
}

void TimerModel::TakeAction()
{
    action_.Take(choices_.ActionId(), choices_.Force(), choices_.Message());
    const QString happened = warned_.happened;
    warned_ = {action_.Name(), action_.Description(), happened};
}

bool TimerModel::Start(QString* why)
{
    const TimerChoices::Kind kind = choices_.Effective();
    lastRefusal_.clear();
    CloseWarning();
    warned_.happened.clear();
    TakeAction();
    if (!ArmKind(kind, why)) {
        // Nothing waits now: whatever ran before stops, as a stop does.
        if (IsRunning())
            Stop();
        ReportStatus();
        return false;
    }
    return true;
}

bool TimerModel::ArmKind(TimerChoices::Kind kind, QString* why)
{
    const bool sameKindPostponed = postponed_ && armedKind_ == kind && plan_.HasPostponed();
    const QString refusal = Refusal(choices_);
    CloseWarning();
    triggers_.Disarm();
    armedKind_ = kind;
    triggerWaiting_ = false;
    const auto refuse = [&](const QString& text) {
        lastRefusal_ = text;
        if (why)
            *why = text;
        plan_.Stop();
        postponed_ = false;
        return false;
    };

    if (TriggerSet::IsTriggerKind(kind)) {
        // A trigger's postponed action comes back as the countdown it had
        // become, while it is still ahead.
        QString text;
        if (sameKindPostponed) {
            text = QString::fromStdString(plan_.Start(true, 0, 0, 0));
            if (!plan_.HasPostponed())
                plan_.Stop();
        } else {
            plan_.Stop();
        }
        if (plan_.IsRunning()) {
            postponed_ = true;
            SetDisplay(text, true);
        } else {
            postponed_ = false;
            const QString armRefusal = refusal.isEmpty() ? triggers_.Arm(kind, choices_) : refusal;
            if (!armRefusal.isEmpty())
                return refuse(armRefusal);
            triggerWaiting_ = true;
            // The display counts nothing here: the title says what is awaited.
            SetDisplay(QString(), false);
        }
        // Nothing to arm again at the next login: the program awaited will
        // not be there, and the user is not away yet.
        ScheduleArming::Stopped(choices_.Settings());
        StartLoop();
        // A time without input may already have begun before Start.
        if (triggerWaiting_)
            TriggerTick();
        else
            UpdateWarning();
        ReportStatus();
        if (IsRunning())
            emit armed();
        return true;
    }

    // A countdown of nothing would act within a tick, before anyone could
    // cancel: it is nearly always a slip for a few minutes. An action put
    // off before still comes back as its own countdown.
    if (!refusal.isEmpty())
        return refuse(refusal);
    const bool countdown = kind == TimerChoices::Kind::Countdown;
    const TimerChoices::Hms length = choices_.CountdownLength();
    const TimerChoices::Hms time = choices_.TimeOfDay();
    plan_.SetTimeOfDay(time.hours, time.minutes, time.seconds);
    plan_.SetLeadSeconds(choices_.WarnSeconds());
    SetDisplay(QString::fromStdString(plan_.Start(countdown, length.hours, length.minutes, length.seconds)), true);
    postponed_ = plan_.HasPostponed();
    ScheduleArming::Started(choices_.Settings(), countdown);
    WatchSleep();
    StartLoop();
    // Less time left than the warning's lead: it opens now.
    UpdateWarning();
    ReportStatus();
    if (IsRunning())
        emit armed();
    if (!countdown) {
        const FiringPlan::Upcoming next = plan_.Next();
        if (!next.scheduled && !next.unknown)
            emit notice(UnscheduledText(choices_.Page()));
    }
    return true;
}

void TimerModel::WatchSleep()
{
    if (watchingSleep_ || !services_.sleep)
        return;
    // A moment the computer slept through is looked at the moment it
    // wakes, not a tick later.
    watchingSleep_ = true;
    services_.sleep->watch([this] {
        if (IsRunning())
            Tick();
    });
}

void TimerModel::WatchClockChanges()
{
    if (watchingClock_ || !services_.clockChanges)
        return;
    watchingClock_ = true;
    // A clock set forward or back moves the real time to a moment of the
    // clock and may make one overdue; a resume ends a sleep that the loop's
    // timer did not count. Either way: look now, and sleep anew.
    toldOfClockChanges_ = services_.clockChanges->watch([this] {
        if (IsRunning())
            Tick();
    });
}

void TimerModel::Stop()
{
    EndHold();
    triggers_.Disarm();
    triggerWaiting_ = false;
    plan_.Stop();
    ScheduleArming::Stopped(choices_.Settings());
    CloseWarning();
    StopLoop(true);
    ReportStatus();
}

void TimerModel::Tick()
{
    // A tick already queued when the loop stopped finds nothing to do.
    if (!IsRunning())
        return;
    if (hold_.active) {
        HoldTick();
    } else if (triggers_.IsArmed()) {
        // Every tick is a look: whether the awaited program still runs, and
        // whether a held warning has had its time.
        TriggerTick();
    } else {
        ClockTick();
    }
    Pace();
}

void TimerModel::ClockTick()
{
    const bool countdown = plan_.IsCountdown();
    const FiringPlan::Tick tick = plan_.OnTick();
    switch (tick.step) {
    case FiringPlan::Step::Show:
        SetDisplay(QString::fromStdString(tick.text), true);
        break;
    case FiringPlan::Step::Hold:
        break;
    case FiringPlan::Step::CountdownDone:
        CloseWarning();
        postponed_ = false;
        StopLoop();
        Fire(tick.moment, false);
        break;
    case FiringPlan::Step::Fire:
        CloseWarning();
        postponed_ = false;
        Fire(tick.moment, true);
        break;
    case FiringPlan::Step::Missed:
        CloseWarning();
        postponed_ = false;
        if (countdown) {
            // Stopped as a stop stops it: the user decides what now.
            Stop();
        } else {
            ScheduleArming::Handled(choices_.Settings(), tick.moment);
        }
        emit missed(MissedActionText(countdown, action_.Name(), tick.moment, tick.lateMs));
        break;
    }
    if (IsRunning())
        UpdateWarning();
    ReportStatus();
}

void TimerModel::TriggerTick()
{
    if (!IsRunning() || !triggers_.IsArmed())
        return;
    const TriggerDecision decision = triggers_.Tick();
    switch (decision.step) {
    case TriggerDecision::Step::None:
        break;
    case TriggerDecision::Step::WarningOpen:
        // The rows that do nothing get no warning, as with the clock.
        if (action_.Warns()) {
            warningOpen_ = true;
            warned_.happened = triggers_.Happened();
            emit warningChanged({WarningSchedule::Change::Open, decision.secondsLeft}, triggers_.Awaited());
        }
        break;
    case TriggerDecision::Step::WarningCount:
        if (warningOpen_)
            emit warningChanged({WarningSchedule::Change::Count, decision.secondsLeft}, QString());
        break;
    case TriggerDecision::Step::WarningHold:
        // Still open: its buttons answer until it closes by itself.
        if (warningOpen_)
            emit warningChanged({WarningSchedule::Change::Hold, 0}, QString());
        break;
    case TriggerDecision::Step::WarningClose:
        CloseWarning();
        break;
    case TriggerDecision::Step::Fire:
        CloseWarning();
        triggerWaiting_ = false;
        StopLoop();
        Fire(clock_.localTime(), false);
        break;
    case TriggerDecision::Step::Missed:
        CloseWarning();
        triggerWaiting_ = false;
        StopLoop();
        emit missed(TriggerMissedText(
            action_.Name(), platform::FromLocalMs(platform::LocalMs(clock_.localTime()) - decision.lateMs),
            decision.lateMs));
        break;
    }
    ReportStatus();
}

void TimerModel::Fire(const platform::SystemTime& moment, bool clockMoment)
{
    if (clockMoment)
        ScheduleArming::Handled(choices_.Settings(), moment);
    CarryOutUnlessHeld();
}

void TimerModel::CarryOutUnlessHeld()
{
    const char* what = InhibitedKind(action_.Id());
    if (!what || !services_.inhibitors) {
        action_.CarryOut();
        return;
    }
    hold_ = Hold{};
    hold_.active = true;
    hold_.what = what;
    AskInhibitors();
}

void TimerModel::AskInhibitors()
{
    hold_.asking = true;
    hold_.nextAskMs = clock_.sinceBootMs() + platform::timeLimits().heldMs;
    const unsigned generation = ++holdGeneration_;
    services_.inhibitors->ask(hold_.what, [this, generation](std::vector<platform::Inhibitor> blocks) {
        QString names;
        const QString blockers = blocks.empty() ? QString() : BlockersText(blocks, names);
        OnInhibitors(generation, blockers, names);
    });
}

void TimerModel::OnInhibitors(unsigned generation, const QString& blockers, const QString& names)
{
    // An answer for a hold the user stopped, or one asked before the last.
    if (!hold_.active || generation != holdGeneration_)
        return;
    hold_.asking = false;
    if (!blockers.isEmpty()) {
        const bool news = !hold_.blocked || blockers != hold_.blockers;
        hold_.blocked = true;
        hold_.wasBlocked = true;
        hold_.blockers = blockers;
        hold_.names = names;
        // A released action that is blocked again waits again, warning closed.
        if (hold_.carryAtMs) {
            hold_.carryAtMs.reset();
            CloseWarning();
        }
        // Looks (and Pause) go on while it waits; a countdown had stopped.
        if (!IsRunning()) {
            hold_.loopForHold = true;
            StartLoop();
        }
        if (news)
            emit notice(tr("等待%1后%2").arg(blockers, action_.Name()));
        ReportStatus();
        return;
    }
    hold_.blocked = false;
    const int lead = choices_.WarnSeconds();
    if (!hold_.wasBlocked || !action_.Warns() || lead <= 0) {
        CarryOutHeld();
        return;
    }
    // Held for a while: the user hears of it again before it happens.
    if (hold_.carryAtMs)
        return;
    hold_.carryAtMs = clock_.sinceBootMs() + lead * 1000LL;
    hold_.lastSecondsLeft = lead;
    warningOpen_ = true;
    warned_.happened = tr("%1已结束").arg(hold_.names);
    emit warningChanged({WarningSchedule::Change::Open, lead}, QString());
    ReportStatus();
}

void TimerModel::HoldTick()
{
    const std::int64_t now = clock_.sinceBootMs();
    if (hold_.carryAtMs) {
        const std::int64_t left = *hold_.carryAtMs - now;
        if (left <= 0) {
            CarryOutHeld();
            return;
        }
        const int seconds = static_cast<int>((left + 999) / 1000);
        if (seconds != hold_.lastSecondsLeft) {
            hold_.lastSecondsLeft = seconds;
            emit warningChanged({WarningSchedule::Change::Count, seconds}, QString());
        }
    }
    if (!hold_.asking && now >= hold_.nextAskMs)
        AskInhibitors();
    ReportStatus();
}

void TimerModel::EndHold()
{
    hold_ = Hold{};
    ++holdGeneration_;
}

void TimerModel::CarryOutHeld()
{
    const bool loopForHold = hold_.loopForHold;
    const bool warned = hold_.carryAtMs.has_value();
    EndHold();
    if (warned)
        CloseWarning();
    if (loopForHold)
        StopLoop();
    action_.CarryOut();
    ReportStatus();
}

void TimerModel::EndTrigger()
{
    CloseWarning();
    triggers_.Disarm();
    triggerWaiting_ = false;
}

void TimerModel::CarryOutNow()
{
    // A click that arrives after its warning closed (the action came, or
    // the user stopped) is about an action that is no longer coming.
    if (!IsRunning() || !warningOpen_)
        return;
    if (hold_.active) {
        CarryOutHeld();
        return;
    }
    if (triggers_.IsArmed()) {
        EndTrigger();
        StopLoop();
        Fire(clock_.localTime(), false);
        ReportStatus();
        return;
    }
    CloseWarning();
    const FiringPlan::Upcoming next = plan_.Next();
    if (!plan_.CarryOutNow())
        return;
    postponed_ = false;
    if (!plan_.IsRunning())
        StopLoop();
    Fire(next.moment, !plan_.IsCountdown() && !next.postponed);
    ReportStatus();
}

void TimerModel::Postpone()
{
    if (!IsRunning() || !warningOpen_)
        return;
    if (hold_.active) {
        // As for a trigger: the action simply comes ten minutes later, and
        // asks again then.
        EndHold();
        CloseWarning();
        triggers_.Disarm();
        plan_.SetLeadSeconds(choices_.WarnSeconds());
        SetDisplay(QString::fromStdString(plan_.StartPostponed()), true);
        postponed_ = plan_.HasPostponed();
        UpdateWarning();
        ReportStatus();
        return;
    }
    if (triggers_.IsArmed()) {
        // Ten minutes from the click for every kind: the program has ended,
        // or the user is back, and either way the action is simply later.
        EndTrigger();
        plan_.SetLeadSeconds(choices_.WarnSeconds());
        SetDisplay(QString::fromStdString(plan_.StartPostponed()), true);
    } else {
        plan_.Postpone();
    }
    postponed_ = plan_.HasPostponed();
    UpdateWarning();
    ReportStatus();
    // Ten minutes on: out of sight, the loop sleeps until then.
    Pace();
}

void TimerModel::RemindLater(const QString& text)
{
    remindText_ = text;
    remindAt_ = clock_.sinceBootMs() + 10 * 60 * 1000;
    remindLook_.start();
}

void TimerModel::RemindIfDue()
{
    if (!remindAt_ || clock_.sinceBootMs() < *remindAt_)
        return;
    remindAt_.reset();
    remindLook_.stop();
    emit reminder(remindText_);
}

void TimerModel::ScheduleChanged()
{
    plan_.ScheduleChanged();
    ReportStatus();
}

std::optional<std::int64_t> TimerModel::MsLeft() const
{
    if (!IsRunning())
        return std::nullopt;
    if (triggers_.IsArmed())
        return triggers_.MsLeft();
    const FiringPlan::Upcoming next = plan_.Next();
    if (!next.scheduled)
        return std::nullopt;
    return next.msLeft;
}

std::optional<std::int64_t> TimerModel::MsUntilNextEvent() const
{
    if (hold_.active)
        return std::clamp<std::int64_t>((hold_.carryAtMs ? *hold_.carryAtMs : hold_.nextAskMs) - clock_.sinceBootMs(),
                                        1, 1000);
    std::optional<std::int64_t> next;
    if (triggers_.IsArmed())
        next = triggers_.MsUntilNextLook();
    else if (IsRunning() && plan_.Next().unknown)
        next = FiringPlan::RetryUnknownMs;
    else
        next = plan_.MsUntilNextChange();
    if (!IsRunning())
        return next;
    const auto sooner = [&next](std::int64_t ms) { next = next ? std::min(*next, ms) : ms; };
    // An open warning counts whole seconds, and every one of them shows.
    if (warningOpen_) {
        if (const std::optional<std::int64_t> left = MsLeft(); left && *left > 0)
            sooner((*left - 1) % 1000 + 1);
    }
    // The title and the tip say "today" differently once the day moves on.
    constexpr std::int64_t DayMs = 86400000;
    const std::int64_t local = platform::LocalMs(clock_.localTime());
    sooner(DayMs - ((local % DayMs) + DayMs) % DayMs);
    return next;
}

int TimerModel::LoopIntervalFor(bool watched, std::optional<std::int64_t> msToNext, int longestSleepMs)
{
    if (watched)
        return LoopIntervalMs;
    if (!msToNext)
        return longestSleepMs;
    return static_cast<int>(std::clamp<std::int64_t>(*msToNext, 1, longestSleepMs));
}

void TimerModel::SetWatched(bool watched)
{
    watched_ = watched;
    Pace();
}

void TimerModel::Pace()
{
    const int interval = LoopIntervalFor(watched_, watched_ ? std::nullopt : MsUntilNextEvent(),
                                         toldOfClockChanges_ ? LongestHiddenSleepMs : HiddenLoopIntervalMs);
    // Setting the interval restarts the timer: only when it changes, so a
    // watched display keeps the even 100 ms cadence of its ticks.
    if (interval != loop_.interval())
        loop_.setInterval(interval);
}

TimerStatus TimerModel::Status() const
{
    TimerStatus status;
    if (!IsRunning()) {
        status.kind = choices_.Effective();
        status.postponed = postponed_ && plan_.HasPostponed() && armedKind_ == status.kind;
        status.action = action_.NameOf(choices_.ActionId());
        return status;
    }
    status.kind = armedKind_;
    status.action = action_.Name();
    status.postponed = postponed_;
    if (hold_.active && hold_.carryAtMs) {
        status.state = TimerStatus::State::Running;
        status.scheduled = true;
        status.moment = platform::FromLocalMs(platform::LocalMs(clock_.localTime())
                                              + std::max<std::int64_t>(0, *hold_.carryAtMs - clock_.sinceBootMs()));
        return status;
    }
    if (hold_.active && hold_.wasBlocked) {
        status.state = TimerStatus::State::Waiting;
        status.awaited = tr("（等待%1后）").arg(hold_.blockers);
        return status;
    }
    if (triggers_.IsArmed()) {
        const std::optional<std::int64_t> left = MsLeft();
        if (!left || triggers_.CountingQuiet()) {
            status.state = TimerStatus::State::Waiting;
            status.awaited = triggers_.Awaited();
            return status;
        }
        // The awaited thing happened: the action has its moment now.
        status.state = TimerStatus::State::Running;
        status.scheduled = true;
        status.moment = platform::FromLocalMs(platform::LocalMs(clock_.localTime()) + std::max<std::int64_t>(0, *left));
        return status;
    }
    status.state = TimerStatus::State::Running;
    const FiringPlan::Upcoming next = plan_.Next();
    status.scheduled = next.scheduled;
    status.unreadable = next.unknown;
    if (next.scheduled)
        status.moment = next.moment;
    return status;
}

void TimerModel::StartLoop()
{
    const bool was = IsRunning();
    WatchClockChanges();
    Pace();
    loop_.start();
    if (!was)
        emit started();
}

void TimerModel::StopLoop(bool byUser)
{
    const bool was = IsRunning();
    loop_.stop();
    if (was)
        emit stopped(byUser);
}

void TimerModel::CloseWarning()
{
    warningOpen_ = false;
    emit warningChanged({WarningSchedule::Change::Close, 0}, QString());
}

void TimerModel::UpdateWarning()
{
    const WarningSchedule::Decision decision = plan_.Warning();
    if (decision.change == WarningSchedule::Change::None)
        return;
    warningOpen_ = decision.change != WarningSchedule::Change::Close;
    QString moment;
    if (decision.change == WarningSchedule::Change::Open) {
        moment = MomentText(plan_.Next().moment, clock_.localTime());
        warned_.happened.clear();
    }
    emit warningChanged(decision, moment);
}

void TimerModel::SetDisplay(const QString& text, bool shown)
{
    if (text == displayText_ && shown == displayShown_)
        return;
    displayText_ = text;
    displayShown_ = shown;
    emit displayChanged();
}

void TimerModel::ReportStatus()
{
    const TimerStatus status = Status();
    // The title names "today" differently once the day moves on.
    const std::int64_t day = platform::LocalMs(clock_.localTime()) / 86400000;
    if (status == lastStatus_ && day == lastStatusDay_)
        return;
    lastStatus_ = status;
    lastStatusDay_ = day;
    emit statusChanged();
}
