#include "platform/InstanceLock.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/linux/PrivateFolder.h"

#include <QCryptographicHash>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using platform::InstanceLock;
using testing_support::ChildProcess;
using Result = InstanceLock::Result;

class InstanceLocks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Another running Vesper of the folder: its answer comes first.
    static ChildProcess holder(const std::string& folder) { return ChildProcess(VESPER_LOCK_HOLDER, {folder}); }

    testing_support::ScratchFolder dir{"vesper-lock-"};
    std::string folder = dir.folder();
};

// However the running one ends, the system lets go of the folder: nothing
// it leaves behind may keep the next start from being the one.
TEST_F(InstanceLocks, AnotherProcessHoldsTheFolderUntilItEndsHoweverItEnds)
{
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "exits");
        ChildProcess running = holder(folder);
        ASSERT_TRUE(running.started()) << running.error();
        ASSERT_EQ(running.read(), 'a');

        InstanceLock later(folder);
        std::string error;
        EXPECT_EQ(later.TryAcquire(error), Result::HeldElsewhere) << error;
        EXPECT_FALSE(later.IsHeld());

        if (killed) {
            ASSERT_TRUE(running.kill());
            EXPECT_FALSE(running.wait().byItself);
        } else {
            running.closeInput();
            EXPECT_TRUE(running.wait().byItself);
        }
        EXPECT_EQ(later.TryAcquire(error), Result::Acquired) << error;
        EXPECT_TRUE(later.IsHeld());
        EXPECT_EQ(later.TryAcquire(error), Result::Acquired);  // asking again changes nothing

        // Now this process is the one, until it lets go.
        ChildProcess next = holder(folder);
        ASSERT_TRUE(next.started()) << next.error();
        EXPECT_EQ(next.read(), 'h');
        later.Release();
        EXPECT_FALSE(later.IsHeld());
        ChildProcess afterRelease = holder(folder);
        ASSERT_TRUE(afterRelease.started()) << afterRelease.error();
        EXPECT_EQ(afterRelease.read(), 'a');
    }
}

// The lock belongs to the folder, not to the text that names it: a start
// through a path with a trailing separator or a "." must not make a second
// instance, nor on Windows one with other capitals or forward slashes.
TEST_F(InstanceLocks, TheFolderIsTheSameHoweverItsPathIsSpelled)
{
    ChildProcess running = holder(folder);
    ASSERT_TRUE(running.started()) << running.error();
    ASSERT_EQ(running.read(), 'a');

    std::vector<std::string> spellings = {folder + "/", folder + "/."};
#ifdef _WIN32
    std::string upper = folder;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    spellings.insert(spellings.end(), {folder + "\\", upper, forward});
#endif
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        InstanceLock lock(spelling);
        std::string error;
        EXPECT_EQ(lock.TryAcquire(error), Result::HeldElsewhere) << error;
    }

    // A folder beside it is another installation.
    testing_support::ScratchFolder other("vesper-lock-");
    InstanceLock elsewhere(other.folder());
    std::string error;
    EXPECT_EQ(elsewhere.TryAcquire(error), Result::Acquired) << error;
}

TEST_F(InstanceLocks, AFolderThatIsNotThereCannotBeLockedAndSaysWhy)
{
    const std::string missing = dir.filePath("not there");
    InstanceLock lock(missing);
    std::string error;
    EXPECT_EQ(lock.TryAcquire(error), Result::Failed);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_NE(error.find("not there"), std::string::npos) << error;
}

#ifndef _WIN32
// The folder of the lock and the channel: another user's, or a link to a
// folder of this user's, is never used, and one left open to others is
// closed. A folder taken first by someone else would let them hold the
// lock or answer in Vesper's place.
TEST_F(InstanceLocks, ThePrivateFolderIsTheUsersOwnRealFolderClosedToOthers)
{
    std::string error;
    const std::string fresh = dir.filePath("fresh");
    ASSERT_TRUE(platform::makePrivateFolder(fresh, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string open = dir.filePath("open");
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_TRUE(platform::makePrivateFolder(open, error)) << error;
    ASSERT_EQ(::stat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "closed to others";

    const std::string link = dir.filePath("link");
    ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
    EXPECT_FALSE(platform::makePrivateFolder(link, error)) << "a link is refused, even to the user's own";

    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const std::string theirs = dir.filePath("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    error.clear();
    EXPECT_FALSE(platform::makePrivateFolder(theirs, error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

// Of the places for that folder, each is taken only where every level on
// the way is the user's and closed to others' writing: the home and its
// .cache, else the runtime folder where it is private, else the last
// resort; one that is not is passed over with its reason.
TEST_F(InstanceLocks, ThePrivateFolderIsChosenOnlyWhereEveryLevelIsTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const auto folderOf = [this](const char* name, mode_t mode, uid_t owner = 0) {
        const std::string path = dir.filePath(name);
        EXPECT_EQ(::mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
        return path;
    };
    const std::string home = folderOf("home", 0755);
    const std::string theirHome = folderOf("their-home", 0755, 65534);
    const std::string openHome = folderOf("open-home", 0777);
    const std::string cacheOfTheirs = folderOf("cache-of-theirs", 0755);
    folderOf("cache-of-theirs/.cache", 0755, 65534);
    const std::string runtime = folderOf("run", 0700);
    const std::string openRuntime = folderOf("open-run", 0755);
    const std::string theirRuntime = folderOf("their-run", 0700, 65534);
    const std::string fallback = dir.filePath("tmp-vesper");
    const std::string theirFallback = folderOf("their-tmp-vesper", 0700, 65534);

    struct Case {
        std::string home, runtime, fallback, chosen;
    };
    const Case cases[] = {
        {home, runtime, fallback, home + "/.cache/vesper"},
        {theirHome, runtime, fallback, runtime + "/vesper"},
        {openHome, runtime, fallback, runtime + "/vesper"},
        {cacheOfTheirs, runtime, fallback, runtime + "/vesper"},
        {"", runtime, fallback, runtime + "/vesper"},
        {theirHome, openRuntime, fallback, fallback},
        {theirHome, theirRuntime, fallback, fallback},
        {theirHome, "", fallback, fallback},
        {theirHome, theirRuntime, theirFallback, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home + " | " + c.runtime + " | " + c.fallback);
        std::string chosen, error;
        EXPECT_EQ(platform::choosePrivateFolder(c.home, c.runtime, c.fallback, chosen, error), !c.chosen.empty())
            << error;
        if (c.chosen.empty()) {
            for (const std::string& named : {c.home, c.runtime, c.fallback})
                EXPECT_NE(error.find(named), std::string::npos) << "every place says why: " << error;
            continue;
        }
        EXPECT_EQ(chosen, c.chosen);
        struct stat st {};
        ASSERT_EQ(::stat(chosen.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

// Where the lock of a folder lives, as the lock names it.
std::string LockFileOf(const std::string& folder)
{
    std::string privateFolder;
    std::string error;
    char resolved[PATH_MAX];
    if (!platform::userPrivateFolder(privateFolder, error) || !::realpath(folder.c_str(), resolved))
        return {};
    const QByteArray key = QCryptographicHash::hash(QByteArray(resolved), QCryptographicHash::Sha256).toHex().left(32);
    return privateFolder + "/vesper-" + key.toStdString() + ".lock";
}

// Every start from another folder used to add a lock file and a socket
// that stayed for good. A normal end takes its own away; what is left of
// a folder that is gone goes with the next start that can take its lock,
// while the lock of a Vesper still running stays, gone folder or not.
TEST_F(InstanceLocks, NothingIsLeftBehindOfAnEndedOneOrOfAFolderThatIsGone)
{
    namespace fs = std::filesystem;
    const std::string own = LockFileOf(folder);
    ASSERT_FALSE(own.empty());
    {
        InstanceLock lock(folder);
        std::string error;
        ASSERT_EQ(lock.TryAcquire(error), Result::Acquired) << error;
        EXPECT_TRUE(fs::exists(own));
        lock.Release();
        EXPECT_FALSE(fs::exists(own)) << "a normal end removes its lock";
        ASSERT_EQ(lock.TryAcquire(error), Result::Acquired) << "and can take it again: " << error;
    }
    EXPECT_FALSE(fs::exists(own));

    // Two folders whose Vesper was killed, one of them since deleted, and
    // one still running for a folder deleted under it.
    testing_support::ScratchFolder gone("vesper-lock-");
    testing_support::ScratchFolder kept("vesper-lock-");
    testing_support::ScratchFolder running("vesper-lock-");
    const std::string goneLock = LockFileOf(gone.folder());
    const std::string keptLock = LockFileOf(kept.folder());
    const std::string runningLock = LockFileOf(running.folder());
    for (const std::string& killedFolder : {gone.folder(), kept.folder()}) {
        ChildProcess killed = holder(killedFolder);
        ASSERT_TRUE(killed.started()) << killed.error();
        ASSERT_EQ(killed.read(), 'a');
        ASSERT_TRUE(killed.kill());
        killed.wait();
    }
    ChildProcess live = holder(running.folder());
    ASSERT_TRUE(live.started()) << live.error();
    ASSERT_EQ(live.read(), 'a');
    const std::string goneSocket = goneLock.substr(0, goneLock.size() - 5) + ".socket";
    std::ofstream(goneSocket).put('x');
    // Left by a version that noted no folder in its lock.
    const std::string unnoted = fs::path(own).parent_path() / "vesper-00000000000000000000000000000000.lock";
    std::ofstream(unnoted).flush();
    for (const std::string& path : {goneLock, keptLock, runningLock})
        ASSERT_TRUE(fs::exists(path)) << path;
    std::error_code ignored;
    fs::remove_all(gone.folder(), ignored);
    fs::remove_all(running.folder(), ignored);

    InstanceLock next(folder);
    std::string error;
    ASSERT_EQ(next.TryAcquire(error), Result::Acquired) << error;
    EXPECT_FALSE(fs::exists(goneLock)) << "its folder is gone";
    EXPECT_FALSE(fs::exists(goneSocket)) << "and its socket with it";
    EXPECT_FALSE(fs::exists(unnoted));
    EXPECT_TRUE(fs::exists(keptLock)) << "its folder is still there";
    EXPECT_TRUE(fs::exists(runningLock)) << "its Vesper still runs";
    live.closeInput();
    live.wait();
    EXPECT_FALSE(fs::exists(runningLock)) << "it removed its own when it ended";
    fs::remove(keptLock, ignored);
}
#endif

}  // namespace
