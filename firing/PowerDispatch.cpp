/*
 * Maps an action id to one call and hands that call's result back unchanged.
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
    // From here on force has no effect, as these calls take no such argument.
    case ActionHibernate:
        return power.hibernate();
    case ActionSuspend:
        return power.suspend();
    case ActionLock:
        return power.lockScreen();
    case ActionNone:
    case ActionRemind:
        return platform::ActionResult::success();
    default:
        break;
    }
    // Ids such as 0 or 9 end here, the only place that uses run.
    return launcher.start(run);
}
