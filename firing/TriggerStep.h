#pragma once

#include <cstdint>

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
