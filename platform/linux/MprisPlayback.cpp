/*
 * Keeps track of which media players in the session are playing, so that the question can be
 * answered from memory without a bus call. Starting subscribes to two signals, then lists the bus
 * names and asks each player for its status; replies and signals then update one map keyed by
 * unique bus name. Starting and stopping both raise a generation number, and callbacks carrying an
 * older number are dropped. Replies and signals arrive through the Qt event loop, which must be
 * running for the map to change.
 */
#include "platform/linux/MprisPlayback.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace platform {

namespace {

// The final dot matters: only names with something after it can be players.
const QString PlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString PlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");

}  // namespace

MprisPlayback::MprisPlayback(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

QDBusConnection& MprisPlayback::bus()
{
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

// An empty text means the bus can be used. This may be the call that first opens the connection.
std::string MprisPlayback::unavailable()
{
    if (bus().isConnected())
        return {};
    return "没有连接到会话的 D-Bus，无法得知媒体播放器是否在播放，无法在播放结束后执行。";
}

void MprisPlayback::start()
{
    if (running_)
        return;
    running_ = true;
    // Cleared so that a list from an earlier run does not make anyPlaying answer before this run's
    // list has come.
    listed_ = false;
    playing_.clear();
    const unsigned generation = ++generation_;
    QDBusConnection& connection = bus();
    // running_ stays true and listed_ false, so anyPlaying gives nullopt for this run.
    if (!connection.isConnected())
        return;
    // Subscribed before listing: a player that appears in between is then seen by the signal,
    // where the reverse order could miss it.
    connection.connect(BusService, BusPath, BusService, QStringLiteral("NameOwnerChanged"), this,
                       SLOT(onNameOwnerChanged(QString, QString, QString)));
    // From any sender: a player's signal comes from its unique name.
    connection.connect(QString(), PlayerPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                       SLOT(onPropertiesChanged(QDBusMessage)));

    list(generation);
}

void MprisPlayback::list(unsigned generation)
{
    const QDBusMessage list = QDBusMessage::createMethodCall(BusService, BusPath, BusService, QStringLiteral("ListNames"));
    auto* pending = new QDBusPendingCallWatcher(bus().asyncCall(list, CallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // With start, stop, start the number goes 1, 2, 3: a late reply carrying 1 is dropped
        // although running_ is true again.
        if (generation != generation_ || !running_)
            return;
        const QDBusPendingReply<QStringList> reply = *done;
        if (reply.isError()) {
            // Until the players are known nothing counts as quiet; asked
            // again rather than left blind for the whole wait.
            qWarning("Vesper: the session bus did not list the media players (%s); asking again",
                     qPrintable(reply.error().message()));
            // The generation is checked again when the timer fires, since stop may have come
            // during the delay.
            QTimer::singleShot(ListRetryMs, this, [this, generation] {
                if (generation == generation_ && running_)
                    this->list(generation);
            });
            return;
        }
        listed_ = true;
        for (const QString& name : reply.value())
            if (name.startsWith(PlayerPrefix))
                ask(name);
    });
}

void MprisPlayback::stop()
{
    if (!running_)
        return;
    running_ = false;
    // Makes replies and retry timers still under way find a different number and do nothing.
    ++generation_;
    playing_.clear();
    QDBusConnection& connection = bus();
    connection.disconnect(BusService, BusPath, BusService, QStringLiteral("NameOwnerChanged"), this,
                          SLOT(onNameOwnerChanged(QString, QString, QString)));
    connection.disconnect(QString(), PlayerPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                          SLOT(onPropertiesChanged(QDBusMessage)));
}

std::optional<bool> MprisPlayback::anyPlaying()
{
    // No answer is not the same as quiet: nullopt means the players are not known yet, or nobody
    // is following them.
    if (!running_ || !listed_)
        return std::nullopt;
    for (const bool playing : playing_)
        if (playing)
            return true;
    return false;
}

// Takes a well-known name from the list or a unique name from a signal. Either way the result is
// stored under the sender of the reply, so one player does not get two entries.
void MprisPlayback::ask(const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(name, PlayerPath, PropertiesInterface, QStringLiteral("Get"));
    get << PlayerInterface << QStringLiteral("PlaybackStatus");
    const unsigned generation = generation_;
    auto* pending = new QDBusPendingCallWatcher(bus().asyncCall(get, CallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (generation != generation_ || !running_)
            return;
        const QDBusMessage reply = done->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;  // a player that does not answer is not known to play
        // Get wraps the value in a variant, which has to be opened first. "Paused" and "Stopped"
        // both count as not playing.
        const QString status = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
        // The reply comes from the player's unique name, which its later
        // signals carry too.
        playing_[reply.service()] = status == QLatin1String("Playing");
    });
}

void MprisPlayback::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    // An empty old owner means the name has just appeared, an empty new one that it has gone. When
    // both are set the name passed to another connection, so the old entry goes and the new owner
    // is asked.
    if (!running_ || !name.startsWith(PlayerPrefix))
        return;
    if (!oldOwner.isEmpty())
        playing_.remove(oldOwner);
    if (!newOwner.isEmpty())
        ask(name);
}

void MprisPlayback::onPropertiesChanged(const QDBusMessage& message)
{
    // The arguments are the interface, the changed values and the names of invalidated properties;
    // the third is optional here.
    if (!running_ || message.arguments().size() < 2)
        return;
    // The same object also reports changes of its other interfaces through this signal.
    if (message.arguments().at(0).toString() != PlayerInterface)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const auto status = changed.find(QStringLiteral("PlaybackStatus"));
    if (status != changed.end()) {
        // Adds the player if it has no entry yet, so a signal may arrive before the answer to the
        // first question.
        playing_[message.service()] = status->toString() == QLatin1String("Playing");
        return;
    }
    // Some players only say that it changed: ask them.
    const QStringList invalidated =
        message.arguments().size() > 2 ? qdbus_cast<QStringList>(message.arguments().at(2)) : QStringList();
    if (invalidated.contains(QStringLiteral("PlaybackStatus")))
        ask(message.service());
}

MediaPlayback& systemMediaPlayback()
{
    // Never destroyed: its connection must not outlive Qt's bus manager.
    static auto* playback = new MprisPlayback();
    return *playback;
}

}  // namespace platform
