#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A program that has told the system not to shut down or sleep yet (a
// package manager installing updates, a disc burner): who it is and why.
struct Inhibitor {
    std::string who;
    std::string why;
};

// What the system says about programs holding a power action back. Only
// block inhibitors count: a delay is the system's own to wait out.
class PowerInhibitors {
public:
    virtual ~PowerInhibitors() = default;

    // Asks which programs block `what` ("shutdown" or "sleep") without
    // waiting for the answer: `answer` is called later on the calling
    // thread (or at once). A system that does not answer within a second,
    // or has no such service, is taken to have none; that is logged.
    virtual void ask(const std::string& what, std::function<void(std::vector<Inhibitor>)> answer) = 0;
};

// The running system's: logind on Linux; on Windows nothing is ever held.
PowerInhibitors& systemPowerInhibitors();

}  // namespace platform
