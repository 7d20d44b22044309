/*
 * Maps an action id to one call and hands back its result.
 */
#include "firing/PowerDispatch.h"

platform::ActionResult PerformActionById(int id, const std::string& run, bool force, platform::PowerActions& power,
                                         platform::ProgramLauncher& launcher)
{
    switch (id) {
    case ActionPowerOff:
        return power.powerOff(force);
    case ActionRestart:
        return power.restart(force);
    case ActionLogOff:
        return power.logOff(force);
    case ActionHibernate:
        return power.hibernate();
    case ActionSuspend:
        return power.suspend();
    default:
        break;
    }
    // These ids report success without doing anything; past this check they would reach the
    // launcher with the row's command line.
    if (id >= FirstIdleAction && id <= LastIdleAction)
        return platform::ActionResult::success();
    return launcher.start(run);
}
