#include "platform/LocalChannel.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // Abstract: cron, ssh and su shells often lack the desktop's runtime
    // folder or have another HOME or TMPDIR; a name that depends on none of
    // them is the same from every shell of the user.
    return baseName + "-" + std::to_string(geteuid());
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

}  // namespace platform
