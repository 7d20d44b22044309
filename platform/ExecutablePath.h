#pragma once

#include <string>

namespace platform {

// Full path of the running executable, or an empty text when the system
// cannot tell.
std::string executablePath();

// The character that separates folders in a path on this system.
char pathSeparator();

}  // namespace platform
