#include "platform/IdleMonitor.h"

#include "platform/IdlePoller.h"
#include "platform/windows/WinProcesses.h"

namespace platform {

namespace {

// Windows keeps the time of the last input of the session; nothing calls
// back, so it is asked, no more than once a second.
class LastInputIdleMonitor final : public IdleMonitor {
public:
    LastInputIdleMonitor() : poller_([](IdlePoller::Answer answer) { answer(win::idleMs()); }) {}

    bool available() override { return win::idleMs().has_value(); }
    std::string sourceName() override { return available() ? "Windows" : std::string(); }

    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override
    {
        poller_.stop();
        if (!available())
            return false;
        poller_.start(thresholdMs, std::move(onIdle), std::move(onInput));
        return true;
    }

    void stop() override { poller_.stop(); }

private:
    IdlePoller poller_;
};

}  // namespace

IdleMonitor& systemIdleMonitor()
{
    static LastInputIdleMonitor monitor;
    return monitor;
}

}  // namespace platform
