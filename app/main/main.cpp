#include "app/QtPlatformDefaults.h"
#include "app/VesperApp.h"

int main(int argc, char** argv)
{
    SetQtPlatformDefaults();
    CVesperApp app;
    return app.Main(argc, argv);
}
