#include "platform/LocalChannel.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

std::string localServerName(const std::string& baseName)
{
    // The runtime folder belongs to the user alone (mode 0700), so nobody
    // else can put a socket of that name there first. Where there is none,
    // the temporary folder is shared: the peer checks on both ends must do.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QString::fromStdString(baseName)).toStdString();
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
