#include "firing/TimerModel.h"

#include "firing/ActionRunner.h"
#include "firing/FiringTexts.h"
#include "firing/PowerDispatch.h"
#include "firing/ScheduleArming.h"
#include "firing/TriggerTexts.h"
#include "platform/SleepMonitor.h"
#include "storage/Ini.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TimerModel", text);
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
      exit_(*services.watcher, *services.processes, clock_),
      idle_(*services.idle, clock_),
      networkGauge_(services.network),
      cpuGauge_(services.processor),
      playbackGauge_(services.playback),
      network_(networkGauge_, clock_,
               [this](int minutes, double kbps, std::optional<double> level) {
                   return NetworkAwaitedText(minutes, kbps, choices_.NetworkIdleInterface(), level);
               }),
      cpu_(cpuGauge_, clock_, CpuAwaitedText),
      playback_(playbackGauge_, clock_,
                [](int minutes, double, std::optional<double> level) { return PlaybackAwaitedText(minutes, level); })
{
    runner_ = new ActionRunner(*services_.power, *services_.launcher, services_.actionsInBackground, this);
    connect(runner_, &ActionRunner::finished, this, &TimerModel::OnActionFinished);

    loop_.setTimerType(Qt::PreciseTimer);
    loop_.setInterval(LoopIntervalMs);
    connect(&loop_, &QTimer::timeout, this, &TimerModel::Tick);

    plan_.SetWarnQuestion([this] { return armed_.warns; });
    // Both report on the user-interface thread: look at once.
    network_.SetHappenedWords(NetworkIdleHappenedText);
    cpu_.SetHappenedWords(CpuIdleHappenedText);
    playback_.SetHappenedWords(PlaybackEndedHappenedText);
    exit_.SetOnChange([this] { TriggerTick(); });
    idle_.SetOnChange([this] { TriggerTick(); });
    choices_.Listen([this](TimerChoices::Field field) { OnChoiceChanged(field); });
}

TimerModel::~TimerModel() = default;

void TimerModel::OnChoiceChanged(TimerChoices::Field field)
{
    if (field == TimerChoices::Field::Page)
        plan_.ScheduleChanged();
    if (!IsRunning() && (field == TimerChoices::Field::Countdown || field == TimerChoices::Field::Trigger))
        SetDisplay(QString(), false);
    if (field == TimerChoices::Field::Force && !IsRunning()) {
        ReportStatus();
        return;
    }
    // An action put off under the old setting is not the user's plan under
    // the new one.
    plan_.DropPostponed();
    armed_.postponed = false;
    // Whatever changes what is armed arms it again with the new value, so
    // that what every face shows is what will happen. The window locks its
    // controls while the timer runs; this is for the command line.
    if (IsRunning() && !restarting_) {
        restarting_ = true;
        QString why;
        if (!Start(&why))
            emit notice(why);
        restarting_ = false;
    }
    ReportStatus();
}

bool TimerModel::TriggerArmed() const
{
    for (const ArmedTrigger* trigger : AllTriggers())
        if (trigger->IsArmed())
            return true;
    return false;
}

bool TimerModel::IsTriggerKind(TimerChoices::Kind kind)
{
    return kind != TimerChoices::Kind::Clock && kind != TimerChoices::Kind::Countdown;
}

QuietTrigger* TimerModel::Quiet(TimerChoices::Kind kind)
{
    return const_cast<QuietTrigger*>(static_cast<const TimerModel*>(this)->Quiet(kind));
}

std::array<const ArmedTrigger*, 5> TimerModel::AllTriggers() const
{
    return {&exit_, &idle_, &network_, &cpu_, &playback_};
}

ArmedTrigger* TimerModel::Trigger(TimerChoices::Kind kind)
{
    return const_cast<ArmedTrigger*>(static_cast<const TimerModel*>(this)->Trigger(kind));
}

const ArmedTrigger* TimerModel::Trigger(TimerChoices::Kind kind) const
{
    switch (kind) {
    case TimerChoices::Kind::AfterExit:
        return &exit_;
    case TimerChoices::Kind::AfterIdle:
        return &idle_;
    default:
        return Quiet(kind);
    }
}

const QuietTrigger* TimerModel::Quiet(TimerChoices::Kind kind) const
{
    switch (kind) {
    case TimerChoices::Kind::AfterNetworkIdle:
        return &network_;
    case TimerChoices::Kind::AfterCpuIdle:
        return &cpu_;
    case TimerChoices::Kind::AfterPlayback:
        return &playback_;
    default:
        return nullptr;
    }
}

QString TimerModel::TriggerUnavailable(TimerChoices::Kind kind)
{
    if (kind == TimerChoices::Kind::AfterIdle)
        return idle_.Unavailable();
    if (kind == TimerChoices::Kind::AfterNetworkIdle)
        networkGauge_.SetInterface(choices_.NetworkIdleInterface());
    if (const QuietTrigger* quiet = Quiet(kind))
        return quiet->Unavailable();
    return {};
}

void TimerModel::DisarmTriggers()
{
    for (ArmedTrigger* trigger : std::array<ArmedTrigger*, 5>{&exit_, &idle_, &network_, &cpu_, &playback_})
        trigger->Disarm();
}

QString TimerModel::ArmTrigger(TimerChoices::Kind kind)
{
    const int lead = choices_.WarnSeconds();
    switch (kind) {
    case TimerChoices::Kind::AfterExit:
        return exit_.Arm(choices_.Program(), lead);
    case TimerChoices::Kind::AfterIdle:
        return idle_.Arm(choices_.IdleMinutes(), lead);
    case TimerChoices::Kind::AfterNetworkIdle:
        networkGauge_.SetInterface(choices_.NetworkIdleInterface());
        return network_.Arm(choices_.NetworkIdleMinutes(), choices_.NetworkIdleKBps(), lead);
    case TimerChoices::Kind::AfterCpuIdle:
        return cpu_.Arm(choices_.CpuIdleMinutes(), choices_.CpuIdlePercent(), lead);
    case TimerChoices::Kind::AfterPlayback:
        // Any player playing is activity; none is quiet.
        return playback_.Arm(choices_.PlaybackIdleMinutes(), 0.5, lead);
    default:
        return {};
    }
}

TriggerDecision TimerModel::ArmedTriggerTick()
{
    ArmedTrigger* armed = Trigger(armed_.kind);
    return armed ? armed->OnTick() : TriggerDecision{};
}

std::optional<std::int64_t> TimerModel::TriggerMsLeft() const
{
    const ArmedTrigger* armed = Trigger(armed_.kind);
    return armed ? armed->MsLeft() : std::nullopt;
}

QString TimerModel::TriggerAwaited() const
{
    const ArmedTrigger* armed = Trigger(armed_.kind);
    return armed ? armed->AwaitedText() : QString();
}

QString TimerModel::TriggerHappened() const
{
    const ArmedTrigger* armed = Trigger(armed_.kind);
    return armed ? armed->HappenedText() : QString();
}

void TimerModel::TakeAction()
{
    armed_.actionId = choices_.ActionId();
    armed_.force = choices_.Force();
    armed_.actionName.clear();
    armed_.warns = false;
    warned_ = {};
    if (armed_.actionId < 0)
        return;
    ActionRow row;
    QString error;
    switch (actions_.Find(armed_.actionId, row, error)) {
    case ActionList::Lookup::Found:
        armed_.actionName = row.name;
        // The rows that do nothing are how a user tries the timer out: no
        // warning for them.
        armed_.warns = !(row.id >= FirstIdleAction && row.id <= LastIdleAction);
        warned_ = {row.name, row.description};
        break;
    case ActionList::Lookup::Missing:
        break;
    case ActionList::Lookup::Failed:
        // Still armed: the row is looked up again when the moment comes.
        armed_.warns = true;
        emit notice(tr("无法使用数据库 %1").arg(error) + tr("\n无法提前提醒。"));
        break;
    }
}

bool TimerModel::Start(QString* why)
{
    const TimerChoices::Kind kind = choices_.Effective();
    const bool sameKindPostponed = armed_.postponed && armed_.kind == kind && plan_.HasPostponed();
    lastRefusal_.clear();
    CloseWarning();
    DisarmTriggers();
    TakeAction();
    armed_.kind = kind;
    armed_.triggerWaiting = false;

    if (IsTriggerKind(kind)) {
        // A trigger's postponed action comes back as the countdown it had
        // become, while it is still ahead.
        QString text;
        if (sameKindPostponed) {
            text = QString::fromStdString(plan_.Start(true, 0, 0, 0));
            if (!plan_.HasPostponed())
                plan_.Stop();
        }
        if (plan_.IsRunning()) {
            armed_.postponed = true;
            SetDisplay(text, true);
        } else {
            armed_.postponed = false;
            plan_.Stop();
            const QString refusal = ArmTrigger(kind);
            if (!refusal.isEmpty()) {
                // Nothing waits now: whatever ran before stops, as a stop does.
                lastRefusal_ = refusal;
                if (why)
                    *why = refusal;
                if (IsRunning())
                    Stop();
                ReportStatus();
                return false;
            }
            armed_.triggerWaiting = true;
            // The display counts nothing here: the title says what is awaited.
            SetDisplay(QString(), false);
        }
        // Nothing to arm again at the next login: the program awaited will
        // not be there, and the user is not away yet.
        ScheduleArming::Stopped(choices_.Settings());
        StartLoop();
        // A time without input may already have begun before Start.
        if (armed_.triggerWaiting)
            TriggerTick();
        else
            UpdateWarning();
        ReportStatus();
        return true;
    }

    const bool countdown = kind == TimerChoices::Kind::Countdown;
    const TimerChoices::Hms length = choices_.CountdownLength();
    // A countdown of nothing would act within a tick, before anyone could
    // cancel: it is nearly always a slip for a few minutes. An action put
    // off before still comes back as its own countdown.
    if (countdown && length == TimerChoices::Hms{0, 0, 0} && !plan_.PostponedAhead()) {
        const QString refusal = tr("倒计时为 0:00:00，动作会立即执行，没有开始计时：请设定至少一秒的时长。");
        lastRefusal_ = refusal;
        if (why)
            *why = refusal;
        if (IsRunning())
            Stop();
        ReportStatus();
        return false;
    }
    const TimerChoices::Hms time = choices_.TimeOfDay();
    plan_.SetTimeOfDay(time.hours, time.minutes, time.seconds);
    plan_.SetLeadSeconds(choices_.WarnSeconds());
    armed_.postponed = plan_.HasPostponed();
    SetDisplay(QString::fromStdString(plan_.Start(countdown, length.hours, length.minutes, length.seconds)), true);
    armed_.postponed = plan_.HasPostponed();
    ScheduleArming::Started(choices_.Settings(), countdown);
    if (!watchingSleep_ && services_.sleep) {
        // A moment the computer slept through is looked at the moment it
        // wakes, not a tick later.
        watchingSleep_ = true;
        services_.sleep->watch([this] {
            if (IsRunning())
                Tick();
        });
    }
    StartLoop();
    // Less time left than the warning's lead: it opens now.
    UpdateWarning();
    ReportStatus();
    if (!countdown && !restarting_) {
        const FiringPlan::Upcoming next = plan_.Next();
        if (!next.scheduled && !next.unknown)
            emit notice(UnscheduledText());
    }
    return true;
}

void TimerModel::Stop()
{
    DisarmTriggers();
    armed_.triggerWaiting = false;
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
    if (TriggerArmed()) {
        // Every tick is a look: whether the awaited program still runs, and
        // whether a held warning has had its time.
        TriggerTick();
        return;
    }
    ClockTick();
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
        armed_.postponed = false;
        StopLoop();
        Fire(tick.moment, false);
        break;
    case FiringPlan::Step::Fire:
        CloseWarning();
        armed_.postponed = false;
        Fire(tick.moment, true);
        break;
    case FiringPlan::Step::Missed:
        CloseWarning();
        armed_.postponed = false;
        if (countdown) {
            // Stopped as a stop stops it: the user decides what now.
            Stop();
        } else {
            ScheduleArming::Handled(choices_.Settings(), tick.moment);
        }
        emit missed(MissedActionText(countdown, armed_.actionName, tick.moment, tick.lateMs));
        break;
    }
    if (IsRunning())
        UpdateWarning();
    ReportStatus();
}

void TimerModel::TriggerTick()
{
    if (!IsRunning() || !TriggerArmed())
        return;
    const TriggerDecision decision = ArmedTriggerTick();
    switch (decision.step) {
    case TriggerDecision::Step::None:
        break;
    case TriggerDecision::Step::WarningOpen:
        // The rows that do nothing get no warning, as with the clock.
        if (armed_.warns) {
            warningOpen_ = true;
            warned_.happened = TriggerHappened();
            emit warningChanged({WarningSchedule::Change::Open, decision.secondsLeft}, TriggerAwaited());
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
        armed_.triggerWaiting = false;
        StopLoop();
        Fire(clock_.localTime(), false);
        break;
    case TriggerDecision::Step::Missed:
        CloseWarning();
        armed_.triggerWaiting = false;
        StopLoop();
        emit missed(TriggerMissedText(
            armed_.actionName, platform::FromLocalMs(platform::LocalMs(clock_.localTime()) - decision.lateMs),
            decision.lateMs));
        break;
    }
    ReportStatus();
}

void TimerModel::Fire(const platform::SystemTime& moment, bool clockMoment)
{
    if (clockMoment)
        ScheduleArming::Handled(choices_.Settings(), moment);
    if (armed_.actionId < 0) {
        emit notice(tr("没有选择动作，未执行任何操作。"));
        return;
    }
    ActionRow row;
    QString error;
    switch (actions_.Find(armed_.actionId, row, error)) {
    case ActionList::Lookup::Found:
        runner_->Run(row, armed_.force);
        break;
    case ActionList::Lookup::Missing:
        emit notice(tr("动作列表中已没有“%1”，未执行任何操作。").arg(armed_.actionName));
        break;
    case ActionList::Lookup::Failed:
        emit notice(tr("无法使用数据库 %1").arg(error) + tr("\n未执行任何操作。"));
        break;
    }
}

void TimerModel::OnActionFinished(const QString& name, const platform::ActionResult& result)
{
    if (result.ok)
        return;
    if (result.noAnswer)
        emit notice(tr("已请求“%1”，但系统没有回答；它可能仍会执行。\n%2").arg(name, QString::fromStdString(result.error)));
    else
        emit notice(tr("无法执行“%1”：%2").arg(name, QString::fromStdString(result.error)));
}

void TimerModel::EndTrigger()
{
    CloseWarning();
    DisarmTriggers();
    armed_.triggerWaiting = false;
}

void TimerModel::CarryOutNow()
{
    // A click that arrives after its warning closed (the action came, or
    // the user stopped) is about an action that is no longer coming.
    if (!IsRunning() || !warningOpen_)
        return;
    if (TriggerArmed()) {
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
    armed_.postponed = false;
    if (!plan_.IsRunning())
        StopLoop();
    Fire(next.moment, !plan_.IsCountdown() && !next.postponed);
    ReportStatus();
}

void TimerModel::Postpone()
{
    if (!IsRunning() || !warningOpen_)
        return;
    if (TriggerArmed()) {
        // Ten minutes from the click for every kind: the program has ended,
        // or the user is back, and either way the action is simply later.
        EndTrigger();
        plan_.SetLeadSeconds(choices_.WarnSeconds());
        SetDisplay(QString::fromStdString(plan_.StartPostponed()), true);
    } else {
        plan_.Postpone();
    }
    armed_.postponed = plan_.HasPostponed();
    UpdateWarning();
    ReportStatus();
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
    if (TriggerArmed())
        return TriggerMsLeft();
    const FiringPlan::Upcoming next = plan_.Next();
    if (!next.scheduled)
        return std::nullopt;
    return next.msLeft;
}

std::optional<std::int64_t> TimerModel::MsUntilNextEvent() const
{
    if (TriggerArmed()) {
        // Until the trigger knows when, it tells the model itself; a look
        // a second is only a safeguard. A quiet-time trigger reads its
        // gauge once a second.
        const std::optional<std::int64_t> left = MsLeft();
        std::int64_t next = left ? *left : 1000;
        if (const QuietTrigger* quiet = Quiet(armed_.kind))
            next = std::min(next, quiet->MsUntilNextSample());
        return next;
    }
    if (IsRunning() && plan_.Next().unknown)
        return FiringPlan::RetryUnknownMs;
    return plan_.MsUntilNextChange();
}

TimerStatus TimerModel::Status() const
{
    TimerStatus status;
    if (!IsRunning()) {
        status.kind = choices_.Effective();
        status.postponed = armed_.postponed && plan_.HasPostponed() && armed_.kind == status.kind;
        ActionRow row;
        QString error;
        if (choices_.ActionId() == armed_.actionId && !armed_.actionName.isEmpty())
            status.action = armed_.actionName;
        else if (choices_.ActionId() >= 0 && actions_.Find(choices_.ActionId(), row, error) == ActionList::Lookup::Found)
            status.action = row.name;
        return status;
    }
    status.kind = armed_.kind;
    status.action = armed_.actionName;
    status.postponed = armed_.postponed;
    if (TriggerArmed()) {
        const std::optional<std::int64_t> left = MsLeft();
        // A time of quiet may end any second: until its warning, what is
        // awaited (and the level now) says more than a moment would.
        const QuietTrigger* quiet = Quiet(armed_.kind);
        if (!left || (quiet && !quiet->IsWarningOpen())) {
            status.state = TimerStatus::State::Waiting;
            status.awaited = TriggerAwaited();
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

bool TimerModel::ArmForLogin()
{
    // Only clock mode is armed again: a countdown's length means nothing
    // after a restart, nor is a program's end or a time without input the
    // user's plan for a new session.
    if (!ScheduleArming::IsArmed(choices_.Settings()) || choices_.Effective() != TimerChoices::Kind::Clock)
        return false;
    return Start();
}

std::optional<platform::SystemTime> TimerModel::MissedWhileOff() const
{
    const std::optional<platform::SystemTime> since = ScheduleArming::LookBackFrom(choices_.Settings());
    if (!since)
        return std::nullopt;
    const TimerChoices::Hms time = choices_.TimeOfDay();
    // A rule that cannot be read now names no day.
    return ScheduleArming::MissedSince(*since, clock_.localTime(), time.hours, time.minutes, time.seconds,
                                       [this](const platform::SystemTime& day) {
                                           return scheduledOn_(day) == FiringPlan::Answer::Yes;
                                       });
}

void TimerModel::ForgetArmingUnlessRunning()
{
    if (!IsRunning() || armed_.kind != TimerChoices::Kind::Clock)
        ScheduleArming::Stopped(choices_.Settings());
}
