#include "platform/InstanceLock.h"

#include "platform/linux/PrivateFolder.h"

#include <QCryptographicHash>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct InstanceLock::Handle {
    int fd = -1;
};

InstanceLock::InstanceLock(std::string folder) : folder_(std::move(folder)) {}

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Result InstanceLock::TryAcquire(std::string& error)
{
    if (IsHeld())
        return Result::Acquired;
    // The folder by what it is, not by how its path is spelled.
    char resolved[PATH_MAX];
    if (!::realpath(folder_.c_str(), resolved)) {
        error = "cannot open " + folder_ + ": " + std::strerror(errno);
        return Result::Failed;
    }
    // The lock is a file in the user's private folder, named after the
    // program's folder: locking the program's folder itself would let any
    // user who can read it hold it and keep the owner from starting.
    std::string privateFolder;
    if (!userPrivateFolder(privateFolder, error))
        return Result::Failed;
    const QByteArray key = QCryptographicHash::hash(QByteArray(resolved), QCryptographicHash::Sha256).toHex().left(32);
    const std::string path = privateFolder + "/vesper-" + key.toStdString() + ".lock";
    // Close-on-exec, so that a program Vesper starts does not keep the lock
    // after Vesper has ended; no link is followed out of the folder.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK)
            return Result::HeldElsewhere;
        error = "cannot lock " + path + ": " + std::strerror(reason);
        return Result::Failed;
    }
    handle_ = std::make_unique<Handle>();
    handle_->fd = fd;
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (handle_) {
        ::close(handle_->fd);
        handle_.reset();
    }
}

bool InstanceLock::IsHeld() const
{
    return handle_ != nullptr;
}

}  // namespace platform
