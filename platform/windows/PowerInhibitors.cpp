#include "platform/PowerInhibitors.h"

namespace platform {

namespace {

// Windows asks the user itself about programs that hold a shutdown back.
class NoPowerInhibitors final : public PowerInhibitors {
public:
    void ask(const std::string&, std::function<void(std::vector<Inhibitor>)> answer) override { answer({}); }
};

}  // namespace

PowerInhibitors& systemPowerInhibitors()
{
    static NoPowerInhibitors inhibitors;
    return inhibitors;
}

}  // namespace platform
