#include "platform/linux/DBusIdleMonitors.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {

// The desktop answers at once or not at all; a window must not hang on it.
constexpr int CallTimeoutMs = 2000;

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, CallTimeoutMs);
}

std::optional<std::int64_t> number(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = reply.arguments().constFirst().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

MutterIdleMonitor::MutterIdleMonitor(QDBusConnection sessionBus) : bus_(std::move(sessionBus)) {}

MutterIdleMonitor::~MutterIdleMonitor()
{
    stop();
}

std::optional<std::int64_t> MutterIdleMonitor::idleTime()
{
    return number(call(bus_, Service, Path, Interface, QStringLiteral("GetIdletime")));
}

bool MutterIdleMonitor::available()
{
    return bus_.isConnected() && idleTime().has_value();
}

std::string MutterIdleMonitor::sourceName()
{
    return available() ? "GNOME" : std::string();
}

quint32 MutterIdleMonitor::addWatch(const QString& method, const QVariantList& args)
{
    const std::optional<std::int64_t> id = number(call(bus_, Service, Path, Interface, method, args));
    return id ? static_cast<quint32>(*id) : 0;
}

void MutterIdleMonitor::removeWatch(quint32& id)
{
    if (id == 0)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("RemoveWatch"));
    message << id;
    bus_.send(message);
    id = 0;
}

bool MutterIdleMonitor::watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                              std::function<void()> onInput)
{
    stop();
    if (!bus_.isConnected())
        return false;
    if (!connected_) {
        // The match names Mutter's well-known name, so the bus hands over
        // the signal only when Mutter itself sent it.
        connected_ = bus_.connect(Service, Path, Interface, QStringLiteral("WatchFired"), this,
                                  SLOT(onWatchFired(uint)));
        if (!connected_)
            return false;
    }
    // Mutter fires an idle watch of 0 ms never.
    thresholdMs_ = std::max<std::int64_t>(thresholdMs, 1);
    onIdle_ = std::move(onIdle);
    onInput_ = std::move(onInput);
    idleWatch_ = addWatch(QStringLiteral("AddIdleWatch"), {QVariant::fromValue(qulonglong(thresholdMs_))});
    if (idleWatch_ == 0) {
        stop();
        return false;
    }
    watching_ = true;
    // An idle watch fires when the time without input grows past its
    // length; a stretch that is already longer has passed that point.
    const std::optional<std::int64_t> idle = idleTime();
    if (idle && *idle >= thresholdMs_) {
        const unsigned generation = generation_;
        const std::int64_t idleMs = *idle;
        // Later, so the caller has its answer before the first call back.
        QTimer::singleShot(0, this, [this, generation, idleMs] {
            if (generation == generation_ && watching_ && activeWatch_ == 0)
                reachedThreshold(idleMs);
        });
    }
    return true;
}

void MutterIdleMonitor::stop()
{
    ++generation_;
    watching_ = false;
    removeWatch(idleWatch_);
    removeWatch(activeWatch_);
    onIdle_ = nullptr;
    onInput_ = nullptr;
}

void MutterIdleMonitor::reachedThreshold(std::int64_t idleMs)
{
    activeWatch_ = addWatch(QStringLiteral("AddUserActiveWatch"), {});
    // Input between the idle watch firing and the active watch being added
    // would otherwise wait for the next input.
    const std::optional<std::int64_t> now = idleTime();
    if (now && *now < idleMs - 500 && *now < thresholdMs_) {
        removeWatch(activeWatch_);
        return;
    }
    if (auto onIdle = onIdle_)
        onIdle(now ? std::max(*now, idleMs) : idleMs);
}

void MutterIdleMonitor::onWatchFired(uint id)
{
    if (!watching_ || id == 0)
        return;
    if (id == idleWatch_ && activeWatch_ == 0) {
        reachedThreshold(thresholdMs_);
    } else if (id == activeWatch_) {
        // Mutter drops an active watch once it has fired.
        activeWatch_ = 0;
        if (auto onInput = onInput_)
            onInput();
    }
}

ScreenSaverIdleMonitor::ScreenSaverIdleMonitor(QDBusConnection sessionBus)
    : bus_(std::move(sessionBus)), poller_([this](IdlePoller::Answer answer) {
          QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                                QStringLiteral("GetSessionIdleTime"));
          auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(message, CallTimeoutMs));
          QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                           [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
                               done->deleteLater();
                               answer(number(done->reply()));
                           });
      })
{
}

bool ScreenSaverIdleMonitor::available()
{
    // GNOME serves this interface too, but answers this call with an error.
    return bus_.isConnected()
        && number(call(bus_, Service, Path, Interface, QStringLiteral("GetSessionIdleTime"))).has_value();
}

std::string ScreenSaverIdleMonitor::sourceName()
{
    return available() ? "KDE" : std::string();
}

bool ScreenSaverIdleMonitor::watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                                   std::function<void()> onInput)
{
    poller_.stop();
    if (!available())
        return false;
    poller_.start(thresholdMs, std::move(onIdle), std::move(onInput));
    return true;
}

void ScreenSaverIdleMonitor::stop()
{
    poller_.stop();
}

}  // namespace platform
