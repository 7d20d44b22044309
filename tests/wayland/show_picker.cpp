// Shows the list of running programs of "选择…" on its own, as the main
// window opens it, for scripts/screenshots.sh under Wayland, where a script
// cannot click the button. Ends when the list is closed.
#include "app/ProgramPicker.h"
#include "app/QtPlatformDefaults.h"
#include "app/QtTranslations.h"
#include "platform/ProcessList.h"

#include <QApplication>

int main(int argc, char** argv)
{
    SetQtPlatformDefaults();
    QApplication app(argc, argv);
    InstallQtTranslations(app);
    ProgramPicker picker(platform::systemProcessList());
    picker.show();
    return app.exec();
}
