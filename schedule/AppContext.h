#pragma once

#include "storage/Ini.h"

#include <string>

// What the windows of the program share through the application object:
// where the executable lives, the settings file, the date format of the
// monthly page and whether countdown mode is on.
struct AppContext {
    std::string Folder;      // without a trailing separator
    CIni Settings;
    std::string DateFormat;  // Global/DateFormat, read once at start-up
    bool IsCountdown = false;
};
