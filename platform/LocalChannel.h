#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The name of the local server called `baseName` for this user: on Linux
// a name in the abstract socket namespace, which no file, folder or
// environment variable can hide or leave behind; the user's id is part of
// it so that users of one folder do not meet. The name is not a secret:
// another user can take it first, which isSameUser exposes.
std::string localServerName(const std::string& baseName);

// Whether the process at the other end of a connected local socket (its
// descriptor or handle, as QLocalSocket::socketDescriptor gives it) runs
// as the same user as this one. False when the system cannot tell.
bool isSameUser(std::intptr_t socketDescriptor);

}  // namespace platform
