/*
 * Fires an action once the user has been idle for a set number of minutes, with a warning shortly
 * before. The monitor's callbacks only record when idleness began or that input came, then call
 * Changed; OnTick turns that record and the time since boot into one decision per call. Arm has to
 * succeed before anything happens, and firing disarms.
 */
#include "firing/IdleTrigger.h"

#include "firing/TriggerTexts.h"

#include <algorithm>

IdleTrigger::IdleTrigger(platform::IdleMonitor& monitor, const platform::Clock& clock)
    : monitor_(monitor), clock_(clock)
{
}

IdleTrigger::~IdleTrigger()
{
    if (armed_)
        monitor_.stop();
}

QString IdleTrigger::Unavailable() const
{
    return monitor_.available() ? QString() : NoIdleSourceText();
}

QString IdleTrigger::Arm(int minutes, int warnSeconds)
{
    // Runs before the range check, so a refused length also leaves the trigger disarmed.
    Disarm();
    if (minutes < MinMinutes || minutes > MaxMinutes)
        return IdleMinutesRangeText(MinMinutes, MaxMinutes);
    minutes_ = minutes;
    limitMs_ = minutes * platform::timeLimits().minuteMs;
    // The warning takes at most half the limit: with a minuteMs of 60000, a one-minute limit
    // allows no more than 30000 ms.
    leadMs_ = std::min<std::int64_t>(std::clamp(warnSeconds, 0, MaxWarnSeconds) * 1000LL, limitMs_ / 2);
    armedAt_ = clock_.sinceBootMs();
    idleSince_ = None;
    warningOpen_ = false;
    holdPending_ = false;
    answerUntil_ = None;
    // The desktop is asked about the point where the warning opens; from
    // there on the clock is enough.
    if (!monitor_.watch(
            limitMs_ - leadMs_, [this](std::int64_t idleMs) { OnIdle(idleMs); }, [this] { OnInput(); }))
        return NoIdleSourceText();
    // Set only once the watch has succeeded, so Disarm and the destructor never stop a watch that
    // failed to start.
    armed_ = true;
    return {};
}

void IdleTrigger::Disarm()
{
    if (armed_)
        monitor_.stop();
    armed_ = false;
    idleSince_ = None;
    warningOpen_ = false;
    holdPending_ = false;
    answerUntil_ = None;
}

void IdleTrigger::OnIdle(std::int64_t idleMs)
{
    if (!armed_)
        return;
    // Idleness from before arming does not count. Armed at 100000 and told at 130000 of 50000 ms
    // idle, this takes 100000, not 80000.
    idleSince_ = std::max(clock_.sinceBootMs() - std::max<std::int64_t>(idleMs, 0), armedAt_);
    Changed();
}

void IdleTrigger::OnInput()
{
    if (!armed_)
        return;
    idleSince_ = None;
    // Reaching for the warning's buttons is input too: the warning waits
    // for the click instead of vanishing under the pointer.
    if (warningOpen_ && answerUntil_ == None) {
        holdPending_ = true;
        // Set once per hold; further input does not extend the wait.
        answerUntil_ = clock_.sinceBootMs() + AnswerMs;
    }
    Changed();
}

void IdleTrigger::Changed()
{
    // Calls a copy, which stays alive even if the callback replaces onChange_.
    if (auto onChange = onChange_)
        onChange();
}

TriggerDecision IdleTrigger::OnTick()
{
    using Step = TriggerDecision::Step;
    if (!armed_)
        return {};
    const std::int64_t now = clock_.sinceBootMs();
    if (answerUntil_ != None && idleSince_ == None) {
        // The hold is reported once; later ticks stay silent until answerUntil_ passes, then close
        // the warning.
        if (holdPending_) {
            holdPending_ = false;
            return {Step::WarningHold, 0};
        }
        if (now < answerUntil_)
            return {};
        answerUntil_ = None;
        warningOpen_ = false;
        return {Step::WarningClose, 0};
    }
    if (idleSince_ == None)
        return {};
    const std::int64_t left = idleSince_ + limitMs_ - now;
    if (left <= 0) {
        // Noticed too long after the limit, as when ticks stopped for a while: the idle count
        // restarts from now instead of firing.
        if (-left > LateLimitMs()) {
            idleSince_ = now;
            answerUntil_ = None;
            holdPending_ = false;
            if (warningOpen_) {
                warningOpen_ = false;
                return {Step::WarningClose, 0};
            }
            return {};
        }
        // Disarming first means Fire is returned once per Arm.
        Disarm();
        return {Step::Fire, 0};
    }
    if (answerUntil_ != None) {
        // Away again before the held warning closed: it counts afresh, or
        // goes until its time comes again.
        answerUntil_ = None;
        holdPending_ = false;
        warningOpen_ = false;
        // Otherwise control falls through to CountWarning with warningOpen_ already false, which
        // starts the warning anew.
        if (left > leadMs_)
            return {Step::WarningClose, 0};
    }
    if (left <= leadMs_) {
        return CountWarning(left, warningOpen_, shownSeconds_);
    }
    // Reached when a later idle start has moved the limit away while the warning was open.
    if (warningOpen_) {
        warningOpen_ = false;
        return {Step::WarningClose, 0};
    }
    return {};
}

// Empty while disarmed or while the user is active; zero once the limit has passed.
std::optional<std::int64_t> IdleTrigger::MsLeft() const
{
    if (!armed_ || idleSince_ == None)
        return std::nullopt;
    return std::max<std::int64_t>(idleSince_ + limitMs_ - clock_.sinceBootMs(), 0);
}

QString IdleTrigger::HappenedText() const
{
    return IdleHappenedText();
}

QString IdleTrigger::AwaitedText() const
{
    return IdleAwaitedText(minutes_);
}
