#include "app/QtPlatformDefaults.h"
#include "app/VesperApp.h"

// The package's build is this same program, told that it is installed for
// every user of the machine.
#ifdef VESPER_PACKAGED
constexpr DataFolder::Build kBuild = DataFolder::Build::Packaged;
#else
constexpr DataFolder::Build kBuild = DataFolder::Build::Portable;
#endif

int main(int argc, char** argv)
{
    SetQtPlatformDefaults();
    CVesperApp app(kBuild);
    return app.Main(argc, argv);
}
