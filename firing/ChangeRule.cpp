/*
 * Decides how far a change of the choices disturbs an armed timer. A different kind settles it at
 * once; otherwise the rows of the given fields are held against the armed kind, and the strongest
 * effect wins.
 */
#include "firing/ChangeRule.h"

#include <algorithm>
#include <iterator>

namespace {

using Field = TimerChoices::Field;
using Kind = TimerChoices::Kind;

// A field without a row here would leave an armed timer untouched unless the kind changes.
const ChangeRuleRow Rows[] = {
    // Selecting the kind: only a different kind counts, below.
    {Field::Countdown, std::nullopt, ChangeEffect::None},
    {Field::Trigger, std::nullopt, ChangeEffect::None},
    // The moment of one kind each.
    {Field::TimeOfDay, Kind::Clock, ChangeEffect::Replan},
    {Field::Page, Kind::Clock, ChangeEffect::Replan},
    {Field::CountdownLength, Kind::Countdown, ChangeEffect::Replan},
    {Field::Program, Kind::AfterExit, ChangeEffect::Replan},
    {Field::IdleMinutes, Kind::AfterIdle, ChangeEffect::Replan},
    {Field::NetworkIdle, Kind::AfterNetworkIdle, ChangeEffect::Replan},
    {Field::CpuIdle, Kind::AfterCpuIdle, ChangeEffect::Replan},
    {Field::PlaybackIdle, Kind::AfterPlayback, ChangeEffect::Replan},
    {Field::UpdatesIdle, Kind::AfterUpdates, ChangeEffect::Replan},
    // What is done, not when.
    {Field::Action, std::nullopt, ChangeEffect::KeepDeadline},
    {Field::Force, std::nullopt, ChangeEffect::KeepDeadline},
    {Field::Message, std::nullopt, ChangeEffect::KeepDeadline},
};

}  // namespace

// `count` must not be null; the rows are static and not the caller's to free.
const ChangeRuleRow* ChangeRuleRows(int* count)
{
    *count = static_cast<int>(std::size(Rows));
    return Rows;
}

ChangeEffect EffectOfChange(TimerChoices::Fields given, Kind armed, Kind after)
{
    if (after != armed)
        return ChangeEffect::Rearm;
    ChangeEffect effect = ChangeEffect::None;
    for (const ChangeRuleRow& row : Rows) {
        if (!given.Has(row.field))
            continue;
        if (row.momentOf && *row.momentOf != armed)
            continue;
        // Needs ChangeEffect declared from weakest to strongest. CountdownLength and Action given
        // together on an armed Countdown: Replan, then KeepDeadline, so Replan stays.
        effect = std::max(effect, row.effect);
    }
    return effect;
}
