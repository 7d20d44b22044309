#include "platform/linux/DesktopIdleMonitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef VESPER_HAVE_EXT_IDLE_NOTIFY
#include <QSocketNotifier>

#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#endif

namespace platform {

#ifdef VESPER_HAVE_EXT_IDLE_NOTIFY

// A connection of our own: Qt keeps its connection to itself, and this one
// works whatever Qt's platform is.
struct WaylandIdleMonitor::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::int64_t thresholdMs = 0;
    std::function<void(std::int64_t)> onIdle;
    std::function<void()> onInput;

    // The order matters: the socket notifier goes before its descriptor is closed, and the
    // protocol objects go before the display they belong to.
    ~Connection()
    {
        readable.reset();
        dropNotification();
        if (seat)
            wl_seat_destroy(seat);
        if (notifier)
            ext_idle_notifier_v1_destroy(notifier);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    // Ends the current watch but not the connection. The flush sends the destroy request now,
    // since requests are otherwise only buffered. Safe to repeat: a second call finds no
    // notification and just clears the callbacks again.
    void dropNotification()
    {
        if (notification) {
            ext_idle_notification_v1_destroy(notification);
            notification = nullptr;
            if (display)
                wl_display_flush(display);
        }
        onIdle = nullptr;
        onInput = nullptr;
    }

    // A display error is permanent in libwayland, so such a connection has to be replaced, not
    // retried.
    bool broken() const { return !display || wl_display_get_error(display) != 0; }
};

namespace {

// Runs for each global the compositor lists, during the roundtrip in available. The first notifier
// and the first seat are bound and later ones ignored, so with several seats just one is watched.
void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* connection = static_cast<WaylandIdleMonitor::Connection*>(data);
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !connection->notifier)
        connection->notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !connection->seat)
        connection->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announced, removed};

void idled(void* data, ext_idle_notification_v1*)
{
    // The callback is copied before the call because it may call stop, which clears onIdle;
    // running the stored one would destroy it in the middle of its own execution. resumed does the
    // same.
    auto* connection = static_cast<WaylandIdleMonitor::Connection*>(data);
    if (auto onIdle = connection->onIdle)
        onIdle(connection->thresholdMs);
}

void resumed(void* data, ext_idle_notification_v1*)
{
    auto* connection = static_cast<WaylandIdleMonitor::Connection*>(data);
    if (auto onInput = connection->onInput)
        onInput();
}

const ext_idle_notification_v1_listener notificationListener = {idled, resumed};

}  // namespace

WaylandIdleMonitor::WaylandIdleMonitor() = default;

WaylandIdleMonitor::~WaylandIdleMonitor() = default;

// Besides answering, this opens the connection or replaces a broken one, so watch relies on it to
// have connection_ ready. An existing healthy connection is reused without another roundtrip.
bool WaylandIdleMonitor::available()
{
    if (connection_ && connection_->broken())
        connection_.reset();
    if (connection_)
        return connection_->notifier && connection_->seat;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!wayland || !*wayland)
        return false;
    auto opened = std::make_unique<Connection>();
    opened->display = wl_display_connect(nullptr);
    if (!opened->display)
        return false;
    opened->registry = wl_display_get_registry(opened->display);
    // The listener keeps this raw pointer. Moving the unique_ptr into connection_ below leaves the
    // object at the same address, so the pointer stays valid.
    wl_registry_add_listener(opened->registry, &registryListener, opened.get());
    // Waits until the compositor has answered, by which time announced has seen the globals.
    // Without it both pointers would still be null.
    wl_display_roundtrip(opened->display);
    if (!opened->notifier || !opened->seat)
        return false;
    connection_ = std::move(opened);
    return true;
}

std::string WaylandIdleMonitor::sourceName()
{
    return available() ? "Wayland" : std::string();
}

bool WaylandIdleMonitor::watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                               std::function<void()> onInput)
{
    // The old watch ends first, even if the new one then cannot be started.
    stop();
    if (!available())
        return false;
    Connection& c = *connection_;
    // The protocol takes an unsigned 32-bit timeout: 0 or a negative value becomes 1, and larger
    // values stop at 4294967295. idled later reports this clamped value.
    c.thresholdMs = std::clamp<std::int64_t>(thresholdMs, 1, std::numeric_limits<uint32_t>::max());
    c.onIdle = std::move(onIdle);
    c.onInput = std::move(onInput);
    c.notification = ext_idle_notifier_v1_get_idle_notification(c.notifier, static_cast<uint32_t>(c.thresholdMs),
                                                                 c.seat);
    ext_idle_notification_v1_add_listener(c.notification, &notificationListener, &c);
    // Without the flush the request could sit in the client's buffer and no idle event would come.
    wl_display_flush(c.display);
    if (!c.readable) {
        // Made once per connection and kept across watches; a second one would dispatch the same
        // descriptor twice.
        c.readable = std::make_unique<QSocketNotifier>(wl_display_get_fd(c.display), QSocketNotifier::Read);
        QObject::connect(c.readable.get(), &QSocketNotifier::activated, c.readable.get(), [this] {
            // Handlers may stop the watch, but the connection stays.
            if (wl_display_dispatch(connection_->display) < 0) {
                // A dead socket stays readable, so an enabled notifier would fire without end. The
                // connection itself is left for available to replace.
                connection_->readable->setEnabled(false);
                connection_->dropNotification();
            }
        });
    }
    return true;
}

void WaylandIdleMonitor::stop()
{
    if (connection_)
        connection_->dropNotification();
}

#else

// Built without the protocol's description (the wayland-protocols package).
struct WaylandIdleMonitor::Connection {};

WaylandIdleMonitor::WaylandIdleMonitor() = default;
WaylandIdleMonitor::~WaylandIdleMonitor() = default;

bool WaylandIdleMonitor::available()
{
    return false;
}

std::string WaylandIdleMonitor::sourceName()
{
    return {};
}

// The callbacks are discarded uncalled; false tells the caller that no watch began.
bool WaylandIdleMonitor::watch(std::int64_t, std::function<void(std::int64_t)>, std::function<void()>)
{
    return false;
}

void WaylandIdleMonitor::stop() {}

#endif

}  // namespace platform
