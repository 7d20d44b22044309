#include "platform/LocalChannel.h"

#include <windows.h>

#include <cctype>

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // Pipe names are one namespace for the whole machine: the user's name
    // tells users apart, and the pipe's access list (made for this user
    // alone) keeps other users out.
    char user[257] = {};
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size))
        return baseName;
    std::string name = baseName + "-";
    for (const char* c = user; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

bool isSameUser(std::intptr_t)
{
    // Only this user can open the pipe at all: its access list says so.
    return true;
}

bool peerHasHungUp(std::intptr_t socketDescriptor)
{
    DWORD available = 0;
    return !PeekNamedPipe(reinterpret_cast<HANDLE>(socketDescriptor), nullptr, 0, nullptr, &available, nullptr)
           && GetLastError() == ERROR_BROKEN_PIPE;
}

}  // namespace platform
