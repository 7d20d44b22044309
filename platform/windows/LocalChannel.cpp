#include "platform/LocalChannel.h"

#include <windows.h>

#include <cctype>
#include <string>

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // Pipe names are one namespace for the whole machine: the user's name
    // tells users apart, and the pipe's access list (made for this user
    // alone) keeps other users out.
    // The wide name: in the code page, two users named in another
    // language would both be question marks. What is not a plain letter or
    // digit is written as its number, so that no two names meet.
    wchar_t user[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(user, &size))
        return baseName;
    std::string name = baseName + "-";
    for (const wchar_t* c = user; *c; ++c) {
        if (*c < 128 && std::isalnum(static_cast<unsigned char>(*c)))
            name += static_cast<char>(*c);
        else
            name += "_" + std::to_string(static_cast<unsigned>(*c));
    }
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
