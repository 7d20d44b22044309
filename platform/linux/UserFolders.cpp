/*
 * Works out where the user's settings belong, looks at folders, makes private ones and copies a
 * file into place without replacing one already there. The looking methods report through their
 * return values alone, while MakeFolder and CopyIfMissing also fill error when they return false.
 * CopyIfMissing makes no folders, so the target's folder has to exist before it is called. The
 * class holds no state between calls.
 */
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Copied into a string at once, since a later strerror call may overwrite the text it points to.
std::string Reason(int error)
{
    return std::strerror(error);
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // A service or a cron job may start without HOME; the password
    // database still knows the user's home.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return {};
}

// A write may take only part of the data: if 40000 of 65536 bytes go, the loop goes on with the
// other 25536. On failure errno is still that of write, which the caller puts in its message.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class LinuxUserFolders : public UserFolders {
public:
    std::string ConfigHome() override
    {
        // A relative value is to be ignored, as every XDG-aware program does.
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config && config[0] == '/')
            return config;
        const std::string home = HomeFolder();
        // Without a home the result is empty rather than "/.config" at the root; MakeFolder
        // refuses an empty path.
        return home.empty() ? std::string() : home + "/.config";
    }

    FolderState Examine(const std::string& folder) override
    {
        FolderState state;
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return state;
        state.exists = true;
        // Making a file in a folder takes both write and search permission.
        state.writable = access(folder.c_str(), W_OK | X_OK) == 0;
        state.ownedByUser = info.st_uid == geteuid();
        // Root's folders count as neither: for user 1000, a folder of uid 0 leaves both flags
        // false, one of uid 1001 sets this one.
        state.ownedByAnotherUser = !state.ownedByUser && info.st_uid != 0;
        return state;
    }

    bool FileExists(const std::string& path) override
    {
        struct stat info {};
        // lstat does not follow links, so a link whose target is gone still counts as existing.
        return lstat(path.c_str(), &info) == 0;
    }

    bool MakeFolder(const std::string& folder, std::string& error) override
    {
        if (folder.empty()) {
            error = "no folder";
            return false;
        }
        // Makes each parent in turn: "/home/u/.config" gives "/home", "/home/u", then the whole
        // path when find returns npos. Starting at 1 skips the leading slash, which would give an
        // empty first part.
        for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
            const std::string part = folder.substr(0, cut);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                error = "cannot make " + part + ": " + Reason(errno);
                return false;
            }
            if (cut == std::string::npos)
                break;
        }
        // EEXIST also comes back for a plain file, so the end result is checked here.
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            error = folder + " is not a folder";
            return false;
        }
        // Looked at before, but another user may have been quicker: their
        // folder would hold this user's settings for them to read or swap.
        if (info.st_uid != geteuid()) {
            error = folder + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
            return false;
        }
        // An existing folder is tightened too: 0755 becomes 0700.
        if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), info.st_mode & 0700) != 0) {
            error = "cannot make " + folder + " private: " + Reason(errno);
            return false;
        }
        return true;
    }

    bool CopyIfMissing(const std::string& from, const std::string& to, std::string& error) override
    {
        const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) {
            error = "cannot read " + from + ": " + Reason(errno);
            return false;
        }
        // mkostemp fills in the X's in place, so it needs a writable buffer ending in a null. The
        // temporary file sits beside the target because link and rename cannot cross file systems.
        std::vector<char> name(to.begin(), to.end());
        const std::string suffix = ".new-XXXXXX";
        name.insert(name.end(), suffix.begin(), suffix.end());
        name.push_back('\0');
        const int target = mkostemp(name.data(), O_CLOEXEC);
        if (target < 0) {
            error = "cannot write " + to + ": " + Reason(errno);
            close(source);
            return false;
        }
        bool ok = true;
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = read(source, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = "cannot read " + from + ": " + Reason(errno);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (!WriteAll(target, buffer.data(), static_cast<size_t>(n))) {
                error = "cannot write " + to + ": " + Reason(errno);
                ok = false;
                break;
            }
        }
        close(source);
        // Flushed before the file gets its final name, so that name does not appear ahead of the
        // data.
        if (ok && fsync(target) != 0) {
            error = "cannot write " + to + ": " + Reason(errno);
            ok = false;
        }
        // Closes in either case, but keeps an earlier error message.
        if (close(target) != 0 && ok) {
            error = "cannot write " + to + ": " + Reason(errno);
            ok = false;
        }
        // A hard link never replaces: a file another start put there first
        // is the one kept.
        if (ok && link(name.data(), to.c_str()) != 0 && errno != EEXIST) {
            // File systems without hard links: the window for a race is
            // the moment between the look and the rename.
            const bool noLinks = errno == EPERM || errno == ENOTSUP;
            if (!noLinks || (!FileExists(to) && rename(name.data(), to.c_str()) != 0)) {
                error = "cannot write " + to + ": " + Reason(errno);
                ok = false;
            }
        }
        // After link this drops the spare name; after rename there is nothing left to remove.
        unlink(name.data());
        return ok;
    }
};

}  // namespace

UserFolders& systemUserFolders()
{
    static LinuxUserFolders folders;
    return folders;
}

}  // namespace platform
