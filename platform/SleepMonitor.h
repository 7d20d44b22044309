#pragma once

#include <functional>

namespace platform {

// Tells the program that the computer has just woken from sleep, so that a
// moment that passed while it slept is looked at straight away rather than
// at the next timer tick.
class SleepMonitor {
public:
    virtual ~SleepMonitor() = default;

    // Starts watching; `onWake` runs on the user-interface thread at every
    // wake-up from then on. A later call replaces the handler. Where the
    // system cannot say, nothing is ever called: the next tick notices.
    virtual void watch(std::function<void()> onWake) = 0;
};

SleepMonitor& systemSleepMonitor();

}  // namespace platform
