#include "platform/ProcessorUsage.h"

#include <windows.h>

namespace platform {

namespace {

std::uint64_t ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Kernel time includes the idle time; what is left of kernel and user
// together is work.
class WindowsProcessorUsage final : public ProcessorUsage {
public:
    std::optional<ProcessorTimes> read() override
    {
        FILETIME idle{}, kernel{}, user{};
        if (!GetSystemTimes(&idle, &kernel, &user))
            return std::nullopt;
        ProcessorTimes times;
        times.total = ticks(kernel) + ticks(user);
        // An idle time past the total would wrap round to a machine fully
        // busy for centuries; the counters are read one after another.
        times.busy = times.total > ticks(idle) ? times.total - ticks(idle) : 0;
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        times.cores = info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
        return times;
    }
};

}  // namespace

ProcessorUsage& systemProcessorUsage()
{
    static WindowsProcessorUsage usage;
    return usage;
}

}  // namespace platform
