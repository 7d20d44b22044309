/*
 * Measures the time since the last input through the X screen saver extension. query is the base
 * of everything here: it opens and caches a connection, and both available and the poller ask it.
 * watch checks availability before handing its callbacks to the poller, which obtains each reading
 * through query. Without the extension at build time, query has no value and the source is
 * unavailable.
 */
#include "platform/linux/DesktopIdleMonitors.h"

#include <cstdlib>

#ifdef VESPER_HAVE_XSS
#include <xcb/screensaver.h>
#include <xcb/xcb.h>
#endif

namespace platform {

#ifdef VESPER_HAVE_XSS

struct X11IdleMonitor::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;

    ~Connection()
    {
        if (xcb)
            xcb_disconnect(xcb);
    }
};

namespace {

// DISPLAY is usually set under Wayland too, for Xwayland, but that server does not see input going
// to native Wayland windows, so its idle time would mislead.
bool usableDisplay()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return display && *display && !(wayland && *wayland);
}

}  // namespace

std::optional<std::int64_t> X11IdleMonitor::query()
{
    if (!usableDisplay())
        return std::nullopt;
    // A lost connection is dropped here and reopened below, so a later query can recover.
    if (connection_ && xcb_connection_has_error(connection_->xcb))
        connection_.reset();
    if (!connection_) {
        auto opened = std::make_unique<Connection>();
        opened->xcb = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, never null; the Connection destructor
        // releases it on these early returns.
        if (xcb_connection_has_error(opened->xcb))
            return std::nullopt;
        // This reply belongs to xcb's cache and must not be freed, unlike the query reply below.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(opened->xcb, &xcb_screensaver_id);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(opened->xcb)).data;
        if (!extension || !extension->present || !screen)
            return std::nullopt;
        opened->root = screen->root;
        connection_ = std::move(opened);
    }
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        connection_->xcb, xcb_screensaver_query_info(connection_->xcb, connection_->root), nullptr);
    if (!info)
        return std::nullopt;
    const std::int64_t idle = info->ms_since_user_input;
    std::free(info);
    return idle;
}

#else

struct X11IdleMonitor::Connection {};

std::optional<std::int64_t> X11IdleMonitor::query()
{
    return std::nullopt;
}

#endif

X11IdleMonitor::X11IdleMonitor() : poller_([this](IdlePoller::Answer answer) { answer(query()); }) {}

X11IdleMonitor::~X11IdleMonitor() = default;

bool X11IdleMonitor::available()
{
    return query().has_value();
}

std::string X11IdleMonitor::sourceName()
{
    return available() ? "X11" : std::string();
}

bool X11IdleMonitor::watch(std::int64_t thresholdMs, std::function<void(std::int64_t)> onIdle,
                           std::function<void()> onInput)
{
    // A failed watch therefore still ends the previous one.
    poller_.stop();
    if (!available())
        return false;
    poller_.start(thresholdMs, std::move(onIdle), std::move(onInput));
    return true;
}

void X11IdleMonitor::stop()
{
    poller_.stop();
}

}  // namespace platform
