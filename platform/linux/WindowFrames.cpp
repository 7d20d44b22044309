#include "platform/WindowFrames.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef VESPER_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

#ifdef VESPER_HAVE_XCB
xcb_atom_t atomNamed(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return atom;
}

// An ICCCM window manager owns WM_Sn of its screen; an EWMH one names its
// check window on the root window. Either will do.
bool x11WindowManagerRunning()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;  // cannot tell: leave it to the window manager as always
    }
    bool running = false;
    if (const xcb_atom_t selection = atomNamed(connection, "WM_S" + std::to_string(screenNumber))) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
        running = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!running && check && screens.rem) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screens.data->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        running = property && xcb_get_property_value_length(property) >= 4;
        std::free(property);
    }
    xcb_disconnect(connection);
    return running;
}

// A window manager marks each window it manages with WM_STATE.
bool x11WindowManaged(xcb_window_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return true;
    }
    bool managed = true;
    if (const xcb_atom_t state = atomNamed(connection, "WM_STATE")) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        managed = !property || property->type != XCB_ATOM_NONE;
        std::free(property);
    }
    xcb_disconnect(connection);
    return managed;
}
#endif

}  // namespace

bool windowManaged(unsigned long long nativeWindow)
{
#ifdef VESPER_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11WindowManaged(static_cast<xcb_window_t>(nativeWindow));
#endif
    (void)nativeWindow;
    return true;
}

bool windowManagerRunning()
{
#ifdef VESPER_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return x11WindowManagerRunning();
#endif
    return true;
}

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
