#pragma once

#include "platform/ActionResult.h"

namespace platform {

// The ways the program can end the session or power the computer down.
// With force off, running programs get the chance to save their work or
// object, as they do when the user shuts down by hand; with force on they
// are closed regardless. Hibernate and suspend never close programs, so they
// take no force.
class PowerActions {
public:
    virtual ~PowerActions() = default;
    virtual ActionResult powerOff(bool force) = 0;
    virtual ActionResult restart(bool force) = 0;
    virtual ActionResult logOff(bool force) = 0;
    virtual ActionResult hibernate() = 0;
    virtual ActionResult suspend() = 0;
    // Locks the screen and leaves the session running: the desktop's own
    // screen saver where one answers, the login manager's lock otherwise.
    virtual ActionResult lockScreen() = 0;
};

// The power actions of the running system. Tests never use this one: they
// hand a double or an instance bound to private buses to the code instead.
PowerActions& systemPowerActions();

}  // namespace platform
