#include "app/QtPlatformDefaults.h"

#include <QByteArray>
#include <QtGlobal>

void SetQtPlatformDefaults()
{
    // The window repaints one small display ten times a second. Under X11,
    // sending such a small picture through shared memory costs the program
    // a round trip to the server each time, more than copying it does.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Under Wayland, Qt 6.4 draws a window's frame only after loading the GL
    // stack (EGL, the GL driver and with it libLLVM: over 50 MB resident),
    // although everything else of the window is drawn in plain memory. Where
    // the compositor draws no frames either, the window draws its own title
    // bar (TitleBar).
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}
