#pragma once

#include "firing/TriggerStep.h"
#include "platform/Clock.h"
#include "platform/TimeLimits.h"
#include "platform/IdleMonitor.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

// Carries out the action after a time without keyboard or mouse input. The
// desktop says when a stretch without input has gone on long enough for the
// warning and when input ends it; the rest is kept on the time since boot.
// Any input before the limit starts the time again. Input while the warning
// is open puts the action off the same way (the user is back), but the
// warning stays open for AnswerMs so that the hand on the mouse can still
// reach its buttons; left alone it then closes by itself. The time counts
// from arming at the earliest: a user who was away before Start gets the
// whole time.
class IdleTrigger final : public ArmedTrigger {
public:
    static constexpr int MinMinutes = 1;
    static constexpr int MaxMinutes = 1440;
    static constexpr int MaxWarnSeconds = 3600;
    // A look at the clock this long after the limit means the computer
    // slept through it: waking is no sign that the user has gone, so the
    // time starts again instead.
    static std::int64_t LateLimitMs() { return platform::timeLimits().lateMs; }
    // How long the warning stays open after the input that put the action
    // off: enough to move the pointer to a button and click it.
    static constexpr std::int64_t AnswerMs = 15000;

    IdleTrigger(platform::IdleMonitor& monitor, const platform::Clock& clock);
    ~IdleTrigger();
    IdleTrigger(const IdleTrigger&) = delete;
    IdleTrigger& operator=(const IdleTrigger&) = delete;

    // Why this trigger cannot be chosen on this desktop, for the user;
    // empty when it can. Asks the desktop: not for every tick.
    QString Unavailable() const;

    // Starts waiting for `minutes` without input, with the warning
    // `warnSeconds` ahead of the limit (at most half the limit, so that
    // the warning never stands open from the first moment without input).
    // Returns why nothing was armed, or an empty text.
    QString Arm(int minutes, int warnSeconds);
    void Disarm() override;

    bool IsArmed() const override { return armed_; }
    bool IsWarningOpen() const { return warningOpen_; }
    int Minutes() const { return minutes_; }

    // Runs whenever the desktop reported something, so that the owner can
    // look at once (OnTick) rather than at its next tick.
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // One look at the clock: what the owner is to do now.
    TriggerDecision OnTick() override;

    // Until the action, if no input comes; nothing while the user is not
    // yet known to have been away for long.
    std::optional<std::int64_t> MsLeft() const override;

    // "（无操作 30 分钟后）".
    QString AwaitedText() const override;
    QString HappenedText() const override;

private:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();

    void OnIdle(std::int64_t idleMs);
    void OnInput();
    void Changed();

    platform::IdleMonitor& monitor_;
    const platform::Clock& clock_;
    std::function<void()> onChange_;
    bool armed_ = false;
    int minutes_ = 0;
    std::int64_t limitMs_ = 0;
    std::int64_t leadMs_ = 0;
    std::int64_t armedAt_ = 0;
    // Since when, on the time since boot, there has been no input; None
    // until the desktop says the stretch is long.
    std::int64_t idleSince_ = None;
    bool warningOpen_ = false;
    // Input came while the warning was open: it stays until answerUntil_.
    bool holdPending_ = false;
    std::int64_t answerUntil_ = None;
    int shownSeconds_ = 0;
};
