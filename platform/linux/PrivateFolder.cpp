#include "platform/linux/PrivateFolder.h"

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

std::string describe(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

// One level: the parents must exist already (the home folder does).
bool makeOne(const std::string& folder, std::string& error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = describe("cannot create", folder, errno);
        return false;
    }
    return true;
}

std::string homeOfThisUser()
{
    // getpwuid_r: the start-up may already run other threads.
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[16384];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

bool makePrivateFolder(const std::string& folder, std::string& error)
{
    if (!makeOne(folder, error))
        return false;
    // Opened without following a link, then judged by what was opened: a
    // link or a folder swapped in between cannot pass.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = describe("cannot open", folder, errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = describe("cannot inspect", folder, errno);
    } else if (st.st_uid != ::geteuid()) {
        error = folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        ok = false;
    } else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        error = describe("cannot make private", folder, errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

namespace {

// A folder that is the user's and that no one else may write: nobody can
// swap a level below it for a link or a folder of their own.
bool isOwnAndClosed(const std::string& folder, bool mustBePrivate)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & (mustBePrivate ? 077 : 022)) == 0;
}

}  // namespace

bool userPrivateFolder(std::string& folder, std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return choosePrivateFolder(homeOfThisUser(), runtime && runtime[0] == '/' ? runtime : "",
                               "/tmp/vesper-" + std::to_string(::geteuid()), folder, error);
}

bool choosePrivateFolder(const std::string& home, const std::string& runtime, const std::string& fallback,
                         std::string& folder, std::string& error)
{
    // In this order, each only where it is the user's own: the first one
    // every shell of the user can find, whatever its environment, comes
    // first, so that all of them meet at the same place.
    std::vector<std::string> reasons;
    if (!home.empty() && home != "/") {
        // ~/.cache itself may be shared with other programs; only our own
        // folder inside it needs to be private. The home and the cache
        // folder must be the user's, or another user could move ours away.
        const std::string cache = home + "/.cache";
        std::string homeError;
        if (!isOwnAndClosed(home, false)) {
            homeError = home + " is not this user's own";
        } else if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
            homeError = describe("cannot create", cache, errno);
        } else if (!isOwnAndClosed(cache, false)) {
            homeError = cache + " is not this user's own";
        } else if (makePrivateFolder(cache + "/vesper", homeError)) {
            folder = cache + "/vesper";
            return true;
        }
        reasons.push_back(homeError);
    }
    // The session's runtime folder: made by the system for this user alone,
    // so it cannot have been taken first; trusted only when it is private.
    if (!runtime.empty()) {
        std::string runtimeError;
        if (!isOwnAndClosed(runtime, true))
            runtimeError = runtime + " is not this user's private folder";
        else if (makePrivateFolder(runtime + "/vesper", runtimeError)) {
            folder = runtime + "/vesper";
            return true;
        }
        reasons.push_back(runtimeError);
    }
    // Last, a folder of the user's own in the shared temporary folder. Any
    // user can make that name first; then it is refused, never used.
    std::string fallbackError;
    if (makePrivateFolder(fallback, fallbackError)) {
        folder = fallback;
        return true;
    }
    reasons.push_back(fallbackError);
    error.clear();
    for (const std::string& reason : reasons)
        error += (error.empty() ? "" : "; ") + reason;
    return false;
}

}  // namespace platform
