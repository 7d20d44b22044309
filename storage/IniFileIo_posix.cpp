#ifndef _WIN32

#include "storage/IniFileIo.h"

#include <cerrno>
#include <cstring>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage::inifile {

namespace {

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // close() can report a late write error (NFS, quotas), so the writer
    // must see it rather than the destructor swallowing it.
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links one at a time, because realpath() fails on a link
// whose target does not exist yet, and a write must then create the target
// rather than replace the link with a plain file.
bool resolveLinks(const std::string& path, std::string& resolved, std::string& error)
{
    resolved = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(resolved.c_str(), target.data(), target.size());
            if (n < 0) {
                error = describe("cannot follow the link", resolved, errno);
                return false;
            }
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        resolved = (!target.empty() && target[0] == '/') ? target : folderOf(resolved) + "/" + target;
    }
    error = describe("cannot follow the link", path, ELOOP);
    return false;
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; without it a power cut can bring back the
// old name after the new text was already reported as stored.
void syncFolder(const std::string& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

}  // namespace

ReadResult readAll(const std::string& path)
{
    ReadResult result;
    // O_NONBLOCK: a FIFO planted under the settings name must not block the
    // window forever; it is refused below as not a regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        if (errno == ENOENT) {
            result.status = ReadResult::Missing;
        } else {
            result.status = ReadResult::Failed;
            result.error = describe("cannot open", path, errno);
        }
        return result;
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = ReadResult::Failed;
        result.error = "not a regular file: " + path;
        return result;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileSize) {
        result.status = ReadResult::Failed;
        result.error = "file too large: " + path;
        return result;
    }
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = ReadResult::Failed;
            result.error = describe("cannot read", path, errno);
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > kMaxFileSize) {
            result.status = ReadResult::Failed;
            result.error = "file too large: " + path;
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = ReadResult::Ok;
    return result;
}

bool update(const std::string& path, const Edit& edit, std::string& error)
{
    std::string target;
    if (!resolveLinks(path, target, error))
        return false;

    // The lock lives in a file of its own: the settings file itself is
    // replaced by every write, and a lock on a replaced file excludes nobody.
    // flock() is dropped by the kernel when a holder dies, so a killed copy
    // of the program never leaves the others stuck.
    const std::string lockPath = target + ".lock";
    // The user's own: a lock file others can open is one they can hold,
    // and a reader holding it would stall every write, a firing among
    // them. No link is followed, so nothing is created elsewhere.
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) {
        error = describe("cannot create the lock file", lockPath, errno);
        return false;
    }
    struct stat lockState {};
    if (::fstat(lock.get(), &lockState) != 0) {
        error = describe("cannot inspect", lockPath, errno);
        return false;
    }
    if (lockState.st_uid != ::geteuid()) {
        error = "the lock file " + lockPath + " belongs to another user (uid " + std::to_string(lockState.st_uid) + ")";
        return false;
    }
    if ((lockState.st_mode & 077) != 0) {
        // Left open to others by an earlier version: someone may hold it
        // already, and narrowing its mode would not take that hold away.
        // A fresh file of our own replaces it.
        lock.reset();
        ::unlink(lockPath.c_str());
        lock.reset(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock.valid() || ::fstat(lock.get(), &lockState) != 0 || lockState.st_uid != ::geteuid()
            || (lockState.st_mode & 077) != 0) {
            error = describe("cannot make a private lock file", lockPath, errno);
            return false;
        }
    }
    // Another copy holds it only for a read and a rename; one that holds
    // it longer is stuck, and the caller hears so instead of waiting on it.
    const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) {
            if (std::chrono::steady_clock::now() >= giveUp) {
                error = "the settings file is held by another process (" + lockPath + "); nothing was stored";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        error = describe("cannot lock", lockPath, errno);
        return false;
    }

    // Read again under the lock: what another copy stored a moment ago must
    // be part of what we write back.
    ReadResult current = readAll(target);
    if (current.status == ReadResult::Failed) {
        // Writing now would replace a file we could not see with only our
        // own key.
        error = current.error;
        return false;
    }
    const bool existed = current.status == ReadResult::Ok;
    struct stat original {};
    if (existed && ::stat(target.c_str(), &original) != 0) {
        error = describe("cannot inspect", target, errno);
        return false;
    }
    // Replacing the file needs only a writable folder, so a file the user
    // made read-only would be overwritten all the same; its mode bits say
    // no, even to root.
    if (existed && (original.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        error = describe("cannot write", target, EACCES);
        return false;
    }

    const std::optional<std::string> replacement = edit(current.bytes);
    if (!replacement)
        return true;

    // One fixed name is enough while we hold the lock; one left behind by a
    // killed writer is simply replaced here.
    const std::string folder = folderOf(target);
    const std::string temporary = folder + "/." + nameOf(target) + ".tmp";
    ::unlink(temporary.c_str());
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666));
    if (!out.valid()) {
        error = describe("cannot create", temporary, errno);
        return false;
    }
    auto abandon = [&](const std::string& what) {
        error = describe(what, temporary, errno);
        out.reset();
        ::unlink(temporary.c_str());
        return false;
    };
    if (existed) {
        // The replacement must keep the old file's owner and permissions;
        // a change of owner is only possible for root and is best effort.
        if (original.st_uid != ::geteuid() || original.st_gid != ::getegid())
            (void)::fchown(out.get(), original.st_uid, original.st_gid);
        if (::fchmod(out.get(), original.st_mode & 07777) != 0)
            return abandon("cannot set the permissions of");
    }
    if (!writeAll(out.get(), *replacement))
        return abandon("cannot write");
    if (::fsync(out.get()) != 0)
        return abandon("cannot flush");
    if (out.close() != 0) {
        error = describe("cannot write", temporary, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = describe("cannot replace", target, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool canCreateBeside(const std::string& path, std::string& error)
{
    std::string target;
    if (!resolveLinks(path, target, error))
        return false;
    const std::string probe = folderOf(target) + "/." + nameOf(target) + ".probe" + std::to_string(::getpid());
    FileDescriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.valid()) {
        error = describe("cannot create files in the folder of", target, errno);
        return false;
    }
    // A full disk still lets an empty file be made; one byte tells.
    const bool written = writeAll(file.get(), "v") && ::fsync(file.get()) == 0;
    const int reason = errno;
    file.reset();
    ::unlink(probe.c_str());
    if (!written) {
        error = describe("cannot write in the folder of", target, reason);
        return false;
    }
    return true;
}

bool belongsToAnotherUser(const std::string& path, std::string& owner)
{
    struct stat st {};
    // Whether this user may write it changes nothing: the owner can still
    // change it under us.
    if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid())
        return false;
    owner = "uid " + std::to_string(st.st_uid);
    return true;
}

}  // namespace storage::inifile

#endif  // _WIN32
