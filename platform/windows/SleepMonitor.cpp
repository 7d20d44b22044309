#include "platform/SleepMonitor.h"

namespace platform {

namespace {

// Windows reports a wake-up only to a window's message handler; the loop's
// next tick, at most 100 ms after the wake-up, notices it just as well.
class TickOnlySleepMonitor final : public SleepMonitor {
public:
    void watch(std::function<void()>) override {}
};

}  // namespace

SleepMonitor& systemSleepMonitor()
{
    static TickOnlySleepMonitor monitor;
    return monitor;
}

}  // namespace platform
