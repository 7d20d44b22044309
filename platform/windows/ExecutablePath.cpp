/*
 * Asks Windows for the full path of the running program, in the ANSI code page.
 */
#include "platform/ExecutablePath.h"

#include <windows.h>

namespace platform {

std::string executablePath()
{
    char buffer[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, n);
}

char pathSeparator()
{
    return '\\';
}

}  // namespace platform
