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
        times.busy = times.total - ticks(idle);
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
