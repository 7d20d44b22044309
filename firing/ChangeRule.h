#pragma once

#include "firing/TimerChoices.h"

#include <optional>

// What a change of the choices does to a timer that is armed. The choices
// that select the kind (the 倒计时 box and 执行时机) matter only through
// the kind they select: another kind disarms the old one completely and
// arms the new. A choice that defines the moment of the armed kind plans
// that moment again. The action and force keep the deadline and whatever
// idle or quiet time was already counted. Nothing else touches what is
// armed.
enum class ChangeEffect {
    None,          // what is armed stays exactly as it is
    KeepDeadline,  // the action is taken again; the moment and counted time stay
    Replan,        // the armed kind plans its moment again with the new value
    Rearm,         // the old kind is disarmed and the new one armed
};

// One row of the rule: a field, and the kind whose moment it defines (none
// for the fields that never move a moment).
struct ChangeRuleRow {
    TimerChoices::Field field;
    std::optional<TimerChoices::Kind> momentOf;
    ChangeEffect effect;  // when the armed kind is `momentOf`, or always when that is none
};

// Every field, once.
const ChangeRuleRow* ChangeRuleRows(int* count);

// The effect of a change giving `given` on a timer armed as `armed`, when
// the choices select `after` once it is made: the strongest of the rows'.
ChangeEffect EffectOfChange(TimerChoices::Fields given, TimerChoices::Kind armed, TimerChoices::Kind after);
