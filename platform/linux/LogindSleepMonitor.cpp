#include "platform/linux/LogindSleepMonitor.h"

namespace platform {

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

void LogindSleepMonitor::watch(std::function<void()> onWake)
{
    onWake_ = std::move(onWake);
    if (connected_)
        return;
    // The match names logind's well-known name, so the bus delivers the
    // signal only when logind itself sent it.
    if (!bus_)
        bus_ = QDBusConnection::systemBus();
    connected_ = bus_->connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                              this, SLOT(onPrepareForSleep(bool)));
}

void LogindSleepMonitor::onPrepareForSleep(bool starting)
{
    if (!starting && onWake_)
        onWake_();
}

SleepMonitor& systemSleepMonitor()
{
    // Never destroyed: its connection must not outlive Qt's bus manager,
    // which goes away before static objects do.
    static auto* monitor = new LogindSleepMonitor();
    return *monitor;
}

}  // namespace platform
