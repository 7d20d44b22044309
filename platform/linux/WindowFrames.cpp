#include "platform/WindowFrames.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <wayland-client.h>

#include <cstring>

namespace platform {

namespace {

// Compositors that draw frames for their clients announce it with this
// global (KDE, wlroots desktops); GNOME and weston leave frames to clients.
bool compositorOffersFrames()
{
    // A connection of our own: Qt keeps its connection to itself. Qt has
    // already taken a socket handed over in WAYLAND_SOCKET, so this finds
    // the compositor by WAYLAND_DISPLAY, as Qt would otherwise.
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    bool offered = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

}  // namespace

bool windowFramesProvided()
{
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return true;
    // Qt reads this once, when its first window is shown.
    if (qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") == 0)
        return true;
    return compositorOffersFrames();
}

}  // namespace platform
