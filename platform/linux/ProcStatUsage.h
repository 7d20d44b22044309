#pragma once

#include "platform/ProcessorUsage.h"

#include <string>

namespace platform {

// The first line of /proc/stat: the time of every core in each state.
class ProcStatUsage final : public ProcessorUsage {
public:
    explicit ProcStatUsage(std::string path = "/proc/stat") : path_(std::move(path)) {}
    std::optional<ProcessorTimes> read() override;

    // Reads the "cpu" line of a /proc/stat text.
    static std::optional<ProcessorTimes> parse(const std::string& text);

private:
    std::string path_;
};

}  // namespace platform
