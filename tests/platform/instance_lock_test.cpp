#include "platform/InstanceLock.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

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

}  // namespace
