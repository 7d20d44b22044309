#include "platform/LocalChannel.h"

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // Pipe names are one namespace for the whole machine; the name already
    // carries the user's home folder, and the pipe's access list (made for
    // this user alone) keeps other users out.
    return baseName;
}

bool isSameUser(std::intptr_t)
{
    // Only this user can open the pipe at all: its access list says so.
    return true;
}

}  // namespace platform
