#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The name of the local server called `baseName` for this user: on Linux
// a socket in a folder only this user can enter, found the same way from
// every shell of the user; on Windows a pipe whose access list admits the
// user alone. Users of one program folder do not meet.
std::string localServerName(const std::string& baseName);

// Whether the process at the other end of a connected local socket (its
// descriptor or handle, as QLocalSocket::socketDescriptor gives it) runs
// as the same user as this one. False when the system cannot tell.
bool isSameUser(std::intptr_t socketDescriptor);

// Whether the other end of a connected local socket has closed it, as far
// as the system knows right now; never waits.
bool peerHasHungUp(std::intptr_t socketDescriptor);

}  // namespace platform
