#pragma once

#include "platform/MediaPlayback.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace platform {

// Media players of the session over MPRIS: every bus name under
// org.mpris.MediaPlayer2. is a player, and its PlaybackStatus says whether
// it plays. Players are listed at start(), then followed by their
// PropertiesChanged signals and by the bus's NameOwnerChanged as they come
// and go; a player that leaves the bus counts as stopped. Every call is
// asynchronous, so a player that hangs never holds up the window. The bus
// is handed in so that tests can point this at a private one.
class MprisPlayback final : public QObject, public MediaPlayback {
    Q_OBJECT
public:
    static constexpr int CallTimeoutMs = 2000;

    // On the session bus, reached only when first asked.
    MprisPlayback() = default;
    explicit MprisPlayback(QDBusConnection sessionBus);

    std::string unavailable() override;
    void start() override;
    void stop() override;
    std::optional<bool> anyPlaying() override;

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QDBusMessage& message);

private:
    QDBusConnection& bus();
    void ask(const QString& name);

    void list(unsigned generation);
    static constexpr int ListRetryMs = 2000;

    std::optional<QDBusConnection> bus_;
    bool running_ = false;
    bool listed_ = false;
    unsigned generation_ = 0;
    // Each player by its unique bus name: whether it plays.
    QMap<QString, bool> playing_;
};

}  // namespace platform
