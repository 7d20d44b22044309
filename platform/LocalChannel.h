#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Where the local server called `baseName` lives: a name that only this
// user's processes share, and that no other user can take first.
std::string localServerName(const std::string& baseName);

// Whether the process at the other end of a connected local socket (its
// descriptor or handle, as QLocalSocket::socketDescriptor gives it) runs
// as the same user as this one. False when the system cannot tell.
bool isSameUser(std::intptr_t socketDescriptor);

}  // namespace platform
