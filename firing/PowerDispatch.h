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
    // 6 to 8 are kept by the installed database for rows that do nothing.
    FirstIdleAction = 6,
    LastIdleAction = 8,
};

// Carries out the action of one row of table action: the built-in ids go to
// the power actions, with force deciding whether programs may object; any
// other id starts the row's command line.
platform::ActionResult PerformActionById(int id, const std::string& run, bool force, platform::PowerActions& power,
                                         platform::ProgramLauncher& launcher);
