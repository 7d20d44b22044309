#pragma once

#include "firing/TriggerStep.h"
#include "platform/Clock.h"
#include "platform/TimeLimits.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

// Carries out the action when a program ends: one process chosen by its id,
// or every process of one name, the action following the last of them. The
// end cannot be foreseen, so the warning opens when it comes and the action
// follows the warning's seconds later (at once when there are none).
//
// The end is dated by when it happened, as far as can be known: every look
// asks whether the awaited processes still run, so an end found after a
// long gap between looks (the computer slept, the program stalled) lies
// somewhere in that gap and is taken to be at its start. The action is then
// late by the gap, and more than LateLimitMs() late it is not carried out.
class ExitTrigger final : public ArmedTrigger {
public:
    static constexpr int MaxWarnSeconds = 3600;
    // Past its moment by more than this, the action is not carried out: the
    // computer slept through the warning.
    static std::int64_t LateLimitMs() { return platform::timeLimits().lateMs; }
    // Looks come at least once a second; a longer gap means the program
    // did not run in between, and an end found after it is dated back to
    // the look before.
    static constexpr std::int64_t StallMs = 3000;
    // How often, once the last process of a name has ended, the list is
    // read for a newcomer of that name.
    static constexpr std::int64_t NewcomerLookMs = 1000;

    ExitTrigger(platform::ProcessWatcher& watcher, platform::ProcessList& processes, const platform::Clock& clock);
    ExitTrigger(const ExitTrigger&) = delete;
    ExitTrigger& operator=(const ExitTrigger&) = delete;

    // Whether `target` names a process id (ASCII digits alone) rather than
    // a program's name.
    static bool NamesProcessId(const QString& target);
    // `target` as the user typed it: a process id (digits alone) or a
    // program's name. Returns why nothing was armed, or an empty text.
    QString Arm(const QString& target, int warnSeconds);
    QString ArmPid(std::int64_t pid, int warnSeconds);
    QString ArmName(const QString& name, int warnSeconds);
    void Disarm() override;

    bool IsArmed() const override { return armed_; }
    bool IsWarningOpen() const { return warningOpen_; }
    // Whether the awaited program has ended (the warning's time runs).
    bool HasEnded() const { return armed_ && endedAt_ != None; }
    // How many processes are still awaited.
    std::size_t Waiting() const { return watches_.size(); }

    // Runs when an awaited process has ended, so that the owner can look at
    // once (OnTick) rather than at its next tick.
    void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // One look at the clock and at the awaited processes: what the owner is
    // to do now.
    TriggerDecision OnTick() override;

    // Until the action, once the program has ended; nothing before.
    std::optional<std::int64_t> MsLeft() const override;

    // "（firefox 结束后）".
    QString AwaitedText() const override;
    // "firefox 已退出".
    QString HappenedText() const override;

private:
    static constexpr std::int64_t None = std::numeric_limits<std::int64_t>::min();

    QString Begin(int warnSeconds);
    platform::WatchOutcome Watch(std::int64_t pid);
    void Ended(std::int64_t pid);
    void WatchNewcomers();
    // Asks each awaited process whether it has ended; true when all have.
    void Look(std::int64_t now);

    platform::ProcessWatcher& watcher_;
    platform::ProcessList& processes_;
    const platform::Clock& clock_;
    std::function<void()> onChange_;
    std::map<std::int64_t, std::unique_ptr<platform::ProcessWatch>> watches_;
    bool armed_ = false;
    bool byName_ = false;
    QString name_;
    std::int64_t pid_ = 0;
    std::int64_t leadMs_ = 0;
    std::int64_t endedAt_ = None;
    // The last look that found the awaited processes still running.
    std::int64_t lastLook_ = 0;
    std::int64_t lastNewcomerLook_ = 0;
    bool looking_ = false;
    bool warningOpen_ = false;
    int shownSeconds_ = 0;
    // Tells the handlers of an earlier arming from the current one.
    unsigned generation_ = 0;
};
