#include "platform/InstanceLock.h"

#include "platform/linux/PrivateFolder.h"

#include <QCryptographicHash>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

const char LockSuffix[] = ".lock";
const char SocketSuffix[] = ".socket";

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the file open as fd is still the one at path: a lock file is
// removed by whoever holds it, and one opened just before that is no
// longer anybody's lock.
bool StillAt(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat there {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &there) == 0 && opened.st_dev == there.st_dev
        && opened.st_ino == there.st_ino;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[PATH_MAX];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || text.size() > PATH_MAX)
            return text;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

// Whether anybody listens on the socket file at path.
bool Listened(const std::string& path)
{
    sockaddr_un address {};
    if (path.size() >= sizeof address.sun_path)
        return true;  // cannot ask: keep it
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        && errno == ECONNREFUSED;
    ::close(fd);
    return !refused;
}

// Removes what Vesper of folders that are gone left in the private folder,
// and sockets nobody listens on. Only a lock this process could take is
// proved unused: a running Vesper keeps its own, whatever its folder.
void SweepStale(const std::string& folder, const std::string& own)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> locks;
    std::vector<std::string> sockets;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind("vesper-", 0) != 0)
            continue;
        if (EndsWith(name, LockSuffix))
            locks.push_back(name);
        else if (EndsWith(name, SocketSuffix))
            sockets.push_back(name);
    }
    ::closedir(dir);

    for (const std::string& name : locks) {
        const std::string path = folder + "/" + name;
        if (path == own)
            continue;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAt(fd, path)) {
            // The folder it was taken for; empty from versions that did not
            // note it, whose instances are gone since the lock is free.
            const std::string target = ReadAll(fd);
            struct stat st {};
            if (target.empty() || (target[0] == '/' && ::stat(target.c_str(), &st) != 0 && errno == ENOENT)) {
                const std::string stem = path.substr(0, path.size() - (sizeof LockSuffix - 1));
                ::unlink((stem + SocketSuffix).c_str());
                ::unlink(path.c_str());
            }
        }
        ::close(fd);
    }
    // A socket without its lock file was left by an instance that was
    // killed before locks were removed; nobody answers on it.
    for (const std::string& name : sockets) {
        const std::string path = folder + "/" + name;
        const std::string lock = path.substr(0, path.size() - (sizeof SocketSuffix - 1)) + LockSuffix;
        struct stat st {};
        if (::lstat(lock.c_str(), &st) != 0 && errno == ENOENT && ::lstat(path.c_str(), &st) == 0
            && S_ISSOCK(st.st_mode) && !Listened(path))
            ::unlink(path.c_str());
    }
}

}  // namespace

struct InstanceLock::Handle {
    int fd = -1;
    std::string path;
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
    const std::string path = privateFolder + "/vesper-" + key.toStdString() + LockSuffix;
    // The holder removes the file when it ends: a lock taken on a file
    // that was removed meanwhile guards nothing, and is taken again.
    for (int attempt = 0;; ++attempt) {
        // Close-on-exec, so that a program Vesper starts does not keep the
        // lock after Vesper has ended; no link is followed out of the folder.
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
        if (!StillAt(fd, path)) {
            ::close(fd);
            if (attempt < 100)
                continue;
            error = "cannot lock " + path + ": it keeps being replaced";
            return Result::Failed;
        }
        // Which folder it guards, so that a later start can tell a lock
        // left behind for a folder that is gone.
        const std::string text = resolved;
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // Only the sweeping needs it: the lock holds all the same.
        }
        handle_ = std::make_unique<Handle>();
        handle_->fd = fd;
        handle_->path = path;
        break;
    }
    SweepStale(privateFolder, path);
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (handle_) {
        // Removed while still held: nobody else can be using it, and one
        // who opened it a moment ago sees it is gone and opens afresh.
        ::unlink(handle_->path.c_str());
        ::close(handle_->fd);
        handle_.reset();
    }
}

bool InstanceLock::IsHeld() const
{
    return handle_ != nullptr;
}

}  // namespace platform
