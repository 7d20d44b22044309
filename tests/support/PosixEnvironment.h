#pragma once

// setenv and unsetenv for the tests built for Windows, whose C runtime has
// _putenv_s instead. Included into every Windows test source by the build.
#ifdef _WIN32
#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name)
{
    // An empty value removes the variable.
    return _putenv_s(name, "");
}
#endif
