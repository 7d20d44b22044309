#include "platform/LocalChannel.h"

#include "platform/linux/PrivateFolder.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // A socket file in a folder only this user can enter: a name in the
    // abstract namespace could be taken first by any other user, who would
    // then stand between this user's starts and their running timer.
    std::string folder;
    std::string error;
    if (!userPrivateFolder(folder, error))
        // Listening there fails and says why; nothing is put in a shared
        // place instead.
        return "/nonexistent/vesper/" + baseName;
    return folder + "/" + baseName + ".socket";
}

bool isSameUser(std::intptr_t socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return false;
    return credentials.uid == geteuid();
}

bool peerHasHungUp(std::intptr_t socketDescriptor)
{
    // Everything the peer sent has been read; what is left is either
    // nothing yet (it still waits) or the end of the stream (it has gone).
    if (socketDescriptor < 0)
        return true;
    char byte = 0;
    return ::recv(static_cast<int>(socketDescriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace platform
