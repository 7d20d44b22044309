#pragma once

#include "platform/PowerInhibitors.h"

#include <QDBusConnection>

namespace platform {

// logind's ListInhibitors, asked asynchronously on the bus handed in (a
// private one in tests) and given up after `timeoutMs`.
class LogindInhibitors final : public PowerInhibitors {
public:
    explicit LogindInhibitors(QDBusConnection systemBus, int timeoutMs = 1000);
    void ask(const std::string& what, std::function<void(std::vector<Inhibitor>)> answer) override;

private:
    QDBusConnection bus_;
    int timeoutMs_;
};

}  // namespace platform
