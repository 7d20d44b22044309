#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What a trigger asks of its owner after one look at the clock.
struct TriggerDecision {
    enum class Step {
        None,
        WarningOpen,   // open the warning with `secondsLeft`
        WarningCount,  // show `secondsLeft` in the open warning
        WarningHold,   // the action is off for now, but the warning stays a moment for an answer
        WarningClose,  // close the warning: the action is off for now
        Fire,          // carry out the action; the trigger is done and any warning closes
        Missed,        // it came due `lateMs` ago, while the computer slept: not carried out; the trigger is done
    };

    Step step = Step::None;
    int secondsLeft = 0;
    std::int64_t lateMs = 0;
};

// The warning's steps for `leftMs` until the action: it opens at the first
// look within the lead and tells each new whole second after that; nothing
// while the second shown is still right.
inline TriggerDecision CountWarning(std::int64_t leftMs, bool& open, int& shownSeconds)
{
    const int seconds = static_cast<int>((leftMs + 999) / 1000);
    if (!open) {
        open = true;
        shownSeconds = seconds;
        return {TriggerDecision::Step::WarningOpen, seconds};
    }
    if (seconds != shownSeconds) {
        shownSeconds = seconds;
        return {TriggerDecision::Step::WarningCount, seconds};
    }
    return {};
}

// What the timer asks of whichever trigger is armed, so that it asks one
// of them and never switches over every kind.
class ArmedTrigger {
public:
    virtual ~ArmedTrigger() = default;
    virtual bool IsArmed() const = 0;
    virtual void Disarm() = 0;
    // One look at the clock (and whatever the trigger watches).
    virtual TriggerDecision OnTick() = 0;
    // Until the action, once that is known.
    virtual std::optional<std::int64_t> MsLeft() const = 0;
    // For the title while it waits: "（firefox 结束后）".
    virtual QString AwaitedText() const = 0;
    // For the warning once it came: "firefox 已退出".
    virtual QString HappenedText() const = 0;
};
