#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The processor's time since boot, summed over every core: how much of it
// was spent working. Two readings tell the share of the time between them;
// with the number of cores, how many cores' worth of work that was.
struct ProcessorTimes {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    unsigned cores = 1;
};

class ProcessorUsage {
public:
    virtual ~ProcessorUsage() = default;
    // Nothing when the system would not say this time.
    virtual std::optional<ProcessorTimes> read() = 0;
};

ProcessorUsage& systemProcessorUsage();

}  // namespace platform
