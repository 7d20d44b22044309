#include "app/QtPlatformDefaults.h"
#include "app/VesperApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    SetQtPlatformDefaults();
    QApplication qt(argc, argv);
    CVesperApp app;
    app.InitInstance();
    return 0;
}
