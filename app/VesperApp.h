#pragma once

#include "cli/CommandLine.h"
#include "schedule/AppContext.h"
#include "storage/DataFolder.h"

#include <optional>
#include <string>

#include "app/CommandLineChoices.h"

class CVesperDlg;
class SingleInstance;
struct VesperServices;

// What the command line and the login may do with the window: show it,
// or hide it to the notification area (minimised where there is none).
CommandLineChoices::WindowFace WindowFaceOf(CVesperDlg& window);

// The start at login on the window's model; its message goes to the icon.
QString ApplyLogin(CVesperDlg& window);

// The application object: finds the folder of the data files (DataFolder
// decides which), points the settings at config.ini there and runs the
// main window until it closes.
class CVesperApp : public AppContext {
public:
    explicit CVesperApp(DataFolder::Build build = DataFolder::Build::Portable) : build_(build) {}

    // Runs the window with nothing asked on the command line and returns
    // false once it has closed, so that nothing else is run after it.
    bool InitInstance();

    // The whole program for a command line: answers help, version and a
    // wrong option, hands the request to Vesper already running from this
    // folder, or runs the window itself. Makes Qt's application object
    // only when a window is to run. Returns the exit status.
    int Main(int& argc, char** argv);

    // The folder of a path: everything before its last separator, so
    // /opt/vesper/vesper gives /opt/vesper. A path without a separator is
    // its own folder.
    static std::string FolderOf(const std::string& path, char separator);

    // Folder, settings path and date format, from the executable's path.
    void Configure(const std::string& executablePath, char separator);

    // The same for a data folder chosen already.
    void UseFolder(const std::string& folder);

    // Runs the window with the command line's choices made on it (their
    // action checked already) until it closes; requests of later starts
    // reach it through instance while it runs. The operating system's
    // services are used unless `services` says otherwise.
    int Run(const CommandLineOptions& options, SingleInstance* instance, const VesperServices* services = nullptr);

private:
    std::string DatabasePath() const;
    DataFolder::Choice ChooseFolder() const;
    // Chooses and prepares the data folder and uses it; false when there
    // is none, with the reason told on standard error.
    bool UseChosenFolder();

    DataFolder::Build build_;
};
