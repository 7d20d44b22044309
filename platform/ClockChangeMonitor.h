#pragma once

#include <functional>

namespace platform {

// Tells the program that the wall clock jumped: it was set by hand or by
// the network time service, or the computer woke from sleep. Out of sight
// the loop sleeps for as long as it has nothing to do, timed on a clock
// that neither of these moves, so without a word from the system it would
// wake too late for a moment of the wall clock.
class ClockChangeMonitor {
public:
    virtual ~ClockChangeMonitor() = default;

    // Starts watching; `onChange` runs on the user-interface thread after
    // every jump from then on. A later call replaces the handler. False
    // where the system cannot tell: the caller has to look for itself.
    virtual bool watch(std::function<void()> onChange) = 0;
};

ClockChangeMonitor& systemClockChangeMonitor();

}  // namespace platform
