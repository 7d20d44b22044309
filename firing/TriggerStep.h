#pragma once

// What a trigger asks of its owner after one look at the clock.
struct TriggerDecision {
    enum class Step {
        None,
        WarningOpen,   // open the warning with `secondsLeft`
        WarningCount,  // show `secondsLeft` in the open warning
        WarningClose,  // close the warning: the action is off for now
        Fire,          // carry out the action; the trigger is done and any warning closes
        Missed,        // it came due while the computer slept: not carried out; the trigger is done
    };

    Step step = Step::None;
    int secondsLeft = 0;
};
