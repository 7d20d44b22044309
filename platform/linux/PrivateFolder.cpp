#include "platform/linux/PrivateFolder.h"

#include <cerrno>
#include <cstring>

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

bool userPrivateFolder(std::string& folder, std::string& error)
{
    const std::string home = homeOfThisUser();
    std::string homeError;
    if (!home.empty() && home != "/") {
        // ~/.cache itself may be shared with other programs; only our own
        // folder inside it needs to be private.
        const std::string cache = home + "/.cache";
        const std::string candidate = cache + "/vesper";
        struct stat st {};
        if ((::stat(cache.c_str(), &st) == 0 || ::mkdir(cache.c_str(), 0700) == 0)
            && makePrivateFolder(candidate, homeError)) {
            folder = candidate;
            return true;
        }
        if (homeError.empty())
            homeError = describe("cannot create", cache, errno);
    }
    // No usable home (a system account, a read-only home): a folder of the
    // user's own in the shared temporary folder, which nobody else can
    // take over unnoticed since its owner is checked.
    const std::string fallback = "/tmp/vesper-" + std::to_string(::geteuid());
    if (makePrivateFolder(fallback, error)) {
        folder = fallback;
        return true;
    }
    if (!homeError.empty())
        error = homeError + "; " + error;
    return false;
}

}  // namespace platform
