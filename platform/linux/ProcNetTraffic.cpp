#include "platform/linux/ProcNetTraffic.h"

#include <fstream>
#include <sstream>

namespace platform {

std::optional<std::uint64_t> ProcNetTraffic::parse(const std::string& text, const std::string& interfaceName)
{
    std::istringstream lines(text);
    std::string line;
    std::uint64_t sum = 0;
    bool found = false;
    bool readable = false;
    while (std::getline(lines, line)) {
        // "  eth0: 1234 5 0 0 0 0 0 0 5678 ..."; the two heading lines
        // have no colon before their fields.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        std::istringstream fields(line.substr(colon + 1));
        std::uint64_t value[9] = {};
        int read = 0;
        while (read < 9 && fields >> value[read])
            ++read;
        if (read < 9)
            continue;
        readable = true;
        if (interfaceName.empty() ? name == "lo" : name != interfaceName)
            continue;
        sum += value[0] + value[8];
        found = true;
    }
    // A computer with loopback alone has no traffic; a file with no
    // interface at all, or without the one named, tells nothing.
    if (!readable || (!found && !interfaceName.empty()))
        return std::nullopt;
    return sum;
}

std::optional<std::uint64_t> ProcNetTraffic::bytes(const std::string& interfaceName)
{
    std::ifstream file(path_);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), interfaceName);
}

NetworkTraffic& systemNetworkTraffic()
{
    static ProcNetTraffic traffic;
    return traffic;
}

}  // namespace platform
