#pragma once

#include "platform/SleepMonitor.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace platform {

// logind announces a suspend or hibernation with PrepareForSleep(true) and
// the wake-up with PrepareForSleep(false). The bus is handed in so that
// tests can point this at a private one.
class LogindSleepMonitor final : public QObject, public SleepMonitor {
    Q_OBJECT
public:
    // On the system bus, which is reached only when first watched, so that
    // the window opens without touching it.
    LogindSleepMonitor() = default;
    explicit LogindSleepMonitor(QDBusConnection systemBus);

    void watch(std::function<void()> onWake) override;

private slots:
    void onPrepareForSleep(bool starting);

private:
    std::optional<QDBusConnection> bus_;
    std::function<void()> onWake_;
    bool connected_ = false;
};

}  // namespace platform
