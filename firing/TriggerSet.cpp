/*
 * Keeps one trigger for each way of waiting and at most one of them current, so that callers deal
 * in a kind and its choices. Arm clears everything first, starts the trigger the kind stands for
 * and, unless it refuses, points armed_ at it. Tick, MsLeft, Awaited and Happened then go through
 * that pointer and answer nothing while it is null. armedQuiet_ points at the same trigger, but
 * just for the kinds QuietOf knows, since sampling and counting quiet belong to those.
 * MsUntilNextLook tells the owner how long it may wait before the next Tick.
 */
#include "firing/TriggerSet.h"

#include "firing/TriggerTexts.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"

#include <algorithm>

// Members are built in the header's order, not this list's, so the gauges must stay declared above
// the quiet triggers that receive them. The watcher, the process list and the idle monitor are
// dereferenced here and must not be null.
TriggerSet::TriggerSet(Sources sources, const platform::Clock& clock)
    : sources_(sources),
      exit_(*sources.watcher, *sources.processes, clock),
      idle_(*sources.idle, clock),
      networkGauge_(sources.network),
      cpuGauge_(sources.processor),
      playbackGauge_(sources.playback),
      updatesGauge_(sources.updates),
      network_(networkGauge_, clock,
               [this](int minutes, double kbps, std::optional<double> level) {
                   // interface_ is read when the text is asked for, so it names the interface of
                   // the latest Arm. The captured this would still point at the old object in a
                   // copy, which is one reason copying must stay deleted.
                   return NetworkAwaitedText(minutes, kbps, interface_, level);
               }),
      cpu_(cpuGauge_, clock, CpuAwaitedText),
      playback_(playbackGauge_, clock,
                [](int minutes, double, std::optional<double> level) { return PlaybackAwaitedText(minutes, level); }),
      updates_(updatesGauge_, clock,
               [](int minutes, double, std::optional<double> level) { return UpdatesAwaitedText(minutes, level); })
{
    network_.SetHappenedWords(NetworkIdleHappenedText);
    cpu_.SetHappenedWords(CpuIdleHappenedText);
    playback_.SetHappenedWords(PlaybackEndedHappenedText);
    updates_.SetHappenedWords(UpdatesEndedHappenedText);
}

// Tests by exclusion: a kind added later counts as a trigger unless it is named here.
bool TriggerSet::IsTriggerKind(TimerChoices::Kind kind)
{
    return kind != TimerChoices::Kind::Clock && kind != TimerChoices::Kind::Countdown;
}

void TriggerSet::SetOnChange(const std::function<void()>& onChange)
{
    // The quiet triggers get no callback; what they notice comes out through Tick.
    exit_.SetOnChange(onChange);
    idle_.SetOnChange(onChange);
}

QuietTrigger* TriggerSet::QuietOf(TimerChoices::Kind kind)
{
    switch (kind) {
    case TimerChoices::Kind::AfterNetworkIdle:
        return &network_;
    case TimerChoices::Kind::AfterCpuIdle:
        return &cpu_;
    case TimerChoices::Kind::AfterPlayback:
        return &playback_;
    case TimerChoices::Kind::AfterUpdates:
        return &updates_;
    default:
        // Null is a real answer: Arm uses it to tell the exit and idle triggers from the quiet
        // ones.
        return nullptr;
    }
}

QString TriggerSet::Unavailable(TimerChoices::Kind kind, const TimerChoices& choices)
{
    switch (kind) {
    case TimerChoices::Kind::Clock:
    case TimerChoices::Kind::Countdown:
        return {};
    case TimerChoices::Kind::AfterExit: {
        const QString target = choices.Program().trimmed();
        if (target.isEmpty())
            return NoProgramChosenText();
        if (ExitTrigger::NamesProcessId(target)) {
            bool ok = false;
            const qlonglong pid = target.toLongLong(&ok);
            // A target taken for an id may still not fit in 64 bits. There is then no number to
            // show, so the message repeats the text as typed.
            if (!ok)
                return WatchRefusalText(platform::WatchRefusal::NoSuchProcess, target);
            // The watcher says best whether it could watch: a look that is
            // let go at once.
            const platform::WatchOutcome trial = sources_.watcher->watch(pid, [] {});
            if (!trial.watch)
                return WatchRefusalText(trial.refusal, pid, trial.reason);
            return {};
        }
        if (sources_.processes->pidsNamed(target.toStdString()).empty())
            return NoProgramNamedText(target);
        return {};
    }
    case TimerChoices::Kind::AfterIdle:
        return idle_.Unavailable();
    case TimerChoices::Kind::AfterNetworkIdle:
        // The interface is passed along because the gauge may still be set to the one from an
        // earlier Arm.
        return networkGauge_.UnavailableFor(choices.NetworkIdleInterface());
    case TimerChoices::Kind::AfterCpuIdle:
    case TimerChoices::Kind::AfterPlayback:
    case TimerChoices::Kind::AfterUpdates:
        return QuietOf(kind)->Unavailable();
    }
    return {};
}

QString TriggerSet::Arm(TimerChoices::Kind kind, const TimerChoices& choices)
{
    // Comes before the kind is looked at, so arming for the clock, or being refused, also ends the
    // wait that was running.
    Disarm();
    const int lead = choices.WarnSeconds();
    QString refusal;
    switch (kind) {
    case TimerChoices::Kind::Clock:
    case TimerChoices::Kind::Countdown:
        return {};
    case TimerChoices::Kind::AfterExit:
        refusal = exit_.Arm(choices.Program(), lead);
        break;
    case TimerChoices::Kind::AfterIdle:
        refusal = idle_.Arm(choices.IdleMinutes(), lead);
        break;
    case TimerChoices::Kind::AfterNetworkIdle:
        // Both are set before arming, so that the gauge measures and the text names the new
        // interface from the start.
        interface_ = choices.NetworkIdleInterface();
        networkGauge_.SetInterface(interface_);
        refusal = network_.Arm(choices.NetworkIdleMinutes(), choices.NetworkIdleKBps(), lead);
        break;
    case TimerChoices::Kind::AfterCpuIdle:
        refusal = cpu_.Arm(choices.CpuIdleMinutes(), choices.CpuIdlePercent(), lead);
        break;
    case TimerChoices::Kind::AfterPlayback:
        // Any player playing is activity; none is quiet.
        refusal = playback_.Arm(choices.PlaybackIdleMinutes(), 0.5, lead);
        break;
    case TimerChoices::Kind::AfterUpdates:
        // Installing at all is activity; nothing installing is quiet.
        refusal = updates_.Arm(choices.UpdatesIdleMinutes(), 0.5, lead);
        break;
    }
    // armed_ is still null from Disarm, so after a refusal IsArmed is false and Tick does nothing.
    if (!refusal.isEmpty())
        return refusal;
    // The clock and the countdown have returned by now, so what is neither quiet nor AfterExit is
    // taken for idle. A new kind that is not quiet needs its own branch here.
    armedQuiet_ = QuietOf(kind);
    if (armedQuiet_)
        armed_ = armedQuiet_;
    else if (kind == TimerChoices::Kind::AfterExit)
        armed_ = &exit_;
    else
        armed_ = &idle_;
    return {};
}

void TriggerSet::Disarm()
{
    for (ArmedTrigger* trigger : std::array<ArmedTrigger*, 6>{&exit_, &idle_, &network_, &cpu_, &playback_, &updates_})
        trigger->Disarm();
    armed_ = nullptr;
    armedQuiet_ = nullptr;
}

TriggerDecision TriggerSet::Tick()
{
    if (!armed_)
        return {};
    const TriggerDecision decision = armed_->OnTick();
    // Fired or missed: the trigger is done.
    if (!armed_->IsArmed()) {
        // The texts go with the pointer: after this Tick, Awaited and Happened are empty, so a
        // caller that wants their words must fetch them before.
        armed_ = nullptr;
        armedQuiet_ = nullptr;
    }
    return decision;
}

std::optional<std::int64_t> TriggerSet::MsLeft() const
{
    return armed_ ? armed_->MsLeft() : std::nullopt;
}

QString TriggerSet::Awaited() const
{
    return armed_ ? armed_->AwaitedText() : QString();
}

QString TriggerSet::Happened() const
{
    return armed_ ? armed_->HappenedText() : QString();
}

bool TriggerSet::CountingQuiet() const
{
    return armedQuiet_ && !armedQuiet_->IsWarningOpen();
}

std::int64_t TriggerSet::MsUntilNextLook() const
{
    // Until the trigger knows when, it tells the timer itself; a look a
    // second is only a safeguard. A quiet-time trigger reads its gauge once
    // a second.
    const std::optional<std::int64_t> left = MsLeft();
    // With 240000 ms left and a sample due in 700, the answer is 700; without a quiet trigger it
    // is 240000, and with no known time 1000.
    std::int64_t next = left ? *left : 1000;
    if (armedQuiet_)
        next = std::min(next, armedQuiet_->MsUntilNextSample());
    return next;
}
