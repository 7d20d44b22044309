#include "app/VesperApp.h"

#include "app/VesperDlg.h"
#include "platform/ExecutablePath.h"

std::string CVesperApp::FolderOf(const std::string& path, char separator)
{
    const std::string::size_type cut = path.rfind(separator);
    if (cut == std::string::npos)
        return path;
    return path.substr(0, cut);
}

void CVesperApp::Configure(const std::string& executablePath, char separator)
{
    Folder = FolderOf(executablePath, separator);
    Settings.SetPath(Folder + separator + "config.ini");
    DateFormat = Settings.ReadText("Global", "DateFormat");
}

bool CVesperApp::InitInstance()
{
    Configure(platform::executablePath(), platform::pathSeparator());
    CVesperDlg dialog(*this);
    dialog.exec();
    return false;
}
