#include "platform/linux/ProcStatUsage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace platform {

std::optional<ProcessorTimes> ProcStatUsage::parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    std::optional<ProcessorTimes> found;
    unsigned cores = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name.size() > 3 && name.compare(0, 3, "cpu") == 0 && std::isdigit(static_cast<unsigned char>(name[3])))
            ++cores;
        if (name != "cpu" || found)
            continue;
        // user nice system idle iowait irq softirq steal guest guest_nice:
        // idle and iowait are the time not worked; guest time is already
        // counted in user and nice.
        std::uint64_t value[8] = {};
        int read = 0;
        while (read < 8 && fields >> value[read])
            ++read;
        if (read < 4)
            return std::nullopt;
        ProcessorTimes times;
        for (int i = 0; i < read; ++i)
            times.total += value[i];
        const std::uint64_t idle = value[3] + (read > 4 ? value[4] : 0);
        times.busy = times.total - idle;
        found = times;
    }
    if (found)
        found->cores = std::max(1u, cores);
    return found;
}

std::optional<ProcessorTimes> ProcStatUsage::read()
{
    std::ifstream file(path_);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str());
}

ProcessorUsage& systemProcessorUsage()
{
    static ProcStatUsage usage;
    return usage;
}

}  // namespace platform
