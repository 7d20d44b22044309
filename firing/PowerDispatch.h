#pragma once

#include "platform/ActionResult.h"
#include "platform/PowerActions.h"
#include "platform/ProgramLauncher.h"

#include <string>

// Ids of the built-in rows of table action. Every id not listed here, 0 and
// negative ones included, stands for a program the user added.
enum ActionId : int {
    ActionPowerOff = 1,
    ActionRestart = 2,
    ActionLogOff = 3,
    ActionHibernate = 4,
    ActionSuspend = 5,
    // Only counts: how a user tries the timer out.
    ActionNone = 6,
    ActionLock = 7,
    // Shows the user's text and does nothing else; the timer shows it, so
    // carrying it out here is nothing at all.
    ActionRemind = 8,
    LastBuiltInAction = 8,
};

// Whether the row is one of the program's own rather than one the user added.
inline bool IsBuiltInActionId(long long id)
{
    return id >= ActionPowerOff && id <= LastBuiltInAction;
}

// Whether the action is worth a warning first: trying the timer out is
// not, and a reminder is itself the message.
inline bool WarnsBeforeAction(long long id)
{
    return id != ActionNone && id != ActionRemind;
}

// Carries out the action of one row of table action: the built-in ids go to
// the power actions, with force deciding whether programs may object; any
// other id starts the row's command line.
platform::ActionResult PerformActionById(int id, const std::string& run, bool force, platform::PowerActions& power,
                                         platform::ProgramLauncher& launcher);
