#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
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
    // The folder itself is locked: it is there for as long as Vesper is,
    // needs no file of its own that a stale copy or another user could
    // occupy, and the lock goes with the process. Close-on-exec, so that a
    // program Vesper starts does not keep it after Vesper has ended.
    const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + folder_ + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        close(fd);
        if (reason == EWOULDBLOCK)
            return Result::HeldElsewhere;
        error = "cannot lock " + folder_ + ": " + std::strerror(reason);
        return Result::Failed;
    }
    handle_ = std::make_unique<Handle>();
    handle_->fd = fd;
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (handle_) {
        close(handle_->fd);
        handle_.reset();
    }
}

bool InstanceLock::IsHeld() const
{
    return handle_ != nullptr;
}

}  // namespace platform
