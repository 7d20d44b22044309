#include "app/VesperApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The window repaints one small display ten times a second. Under X11,
    // sending such a small picture through shared memory costs the program
    // a round trip to the server each time, more than copying it does.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication qt(argc, argv);
    CVesperApp app;
    app.InitInstance();
    return 0;
}
