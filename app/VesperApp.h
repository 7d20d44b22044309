#pragma once

#include "schedule/AppContext.h"

#include <string>

// The application object: finds the folder of the executable, points the
// settings at config.ini there and runs the main window until it closes.
class CVesperApp : public AppContext {
public:
    // Runs the whole program and returns false once the main window has
    // closed, so that nothing else is run after it.
    bool InitInstance();

    // The folder of a path: everything before its last separator, so
    // /opt/vesper/vesper gives /opt/vesper. A path without a separator is
    // its own folder.
    static std::string FolderOf(const std::string& path, char separator);

    // Folder, settings path and date format, from the executable's path.
    void Configure(const std::string& executablePath, char separator);
};
