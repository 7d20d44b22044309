#pragma once

#include "storage/Ini.h"

#include <functional>
#include <string>

// What the windows of the program share through the application object:
// where the data files live, the settings file, the date format of the
// monthly page, and where to ask whether countdown mode is on.
struct AppContext {
    std::string Folder;      // of the data files, without a trailing separator
    // Where the program's own read-only files (the guide) are; empty when
    // they sit in Folder, as beside a portable copy.
    std::string ProgramFiles;
    CIni Settings;
    std::string DateFormat;  // Global/DateFormat, read once at start-up
    // Whether countdown mode is chosen, asked of whoever owns that choice;
    // false while nobody does.
    std::function<bool()> CountdownChosen;
    bool IsCountdown() const { return CountdownChosen && CountdownChosen(); }

    const std::string& GuideFolder() const { return ProgramFiles.empty() ? Folder : ProgramFiles; }
};
