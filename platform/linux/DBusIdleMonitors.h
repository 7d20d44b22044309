#pragma once

#include "platform/IdleMonitor.h"
#include "platform/IdlePoller.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace platform {

// GNOME Shell's idle monitor: it calls back when a stretch without input
// reaches a length (an idle watch) and at the first input after it (a user
// active watch), so nothing is polled. The bus is handed in so that tests
// can point this at a private one.
class MutterIdleMonitor final : public QObject, public IdleMonitor {
    Q_OBJECT
public:
    static inline const QString Service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
    static inline const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
    static inline const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

    explicit MutterIdleMonitor(QDBusConnection sessionBus);
    ~MutterIdleMonitor() override;

    bool available() override;
    std::string sourceName() override;
    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override;
    void stop() override;

private slots:
    void onWatchFired(uint id);

private:
    std::optional<std::int64_t> idleTime();
    quint32 addWatch(const QString& method, const QVariantList& args);
    void removeWatch(quint32& id);
    void reachedThreshold(std::int64_t idleMs);

    QDBusConnection bus_;
    bool connected_ = false;
    bool watching_ = false;
    std::int64_t thresholdMs_ = 0;
    quint32 idleWatch_ = 0;
    quint32 activeWatch_ = 0;
    std::function<void(std::int64_t)> onIdle_;
    std::function<void()> onInput_;
    unsigned generation_ = 0;
};

// The idle time of KDE Plasma (and other desktops that serve the
// freedesktop screen saver interface): it must be asked, in milliseconds.
class ScreenSaverIdleMonitor final : public IdleMonitor {
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
    static inline const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
    static inline const QString Interface = QStringLiteral("org.freedesktop.ScreenSaver");

    explicit ScreenSaverIdleMonitor(QDBusConnection sessionBus);

    bool available() override;
    std::string sourceName() override;
    bool watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
               std::function<void()> onInput) override;
    void stop() override;

    // Asks now rather than when the next look is due.
    void pollNow() { poller_.pollNow(); }

private:
    QDBusConnection bus_;
    IdlePoller poller_;
};

}  // namespace platform
