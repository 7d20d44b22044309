/*
 * Checks the process list against real child programs: what it offers, how it looks up names and
 * pids, and whose processes it shows. Each test starts copies of a child program and compares the
 * list's answers with the pids it got back. Answers must follow the live system, so ending a child
 * changes the very next one.
 */
#include "platform/linux/ProcProcessList.h"

#include "watch/ChildProgram.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using testing_support::ChildProgram;

namespace {

TEST(ProcessList, ListsAndFindsThisUsersRunningPrograms)
{
    ChildProgram child;
    const qint64 first = child.start();
    const qint64 second = child.start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const std::string name = child.name().toStdString();

    platform::ProcProcessList list;
    const std::vector<platform::ProcessInfo> running = list.running();
    const auto found = std::find_if(running.begin(), running.end(),
                                    [&](const platform::ProcessInfo& info) { return info.pid == first; });
    ASSERT_NE(found, running.end());
    EXPECT_EQ(found->name, name);
    // Sorted by name, and by pid among copies of the same name, so that the order is the same for
    // the same set of processes.
    EXPECT_TRUE(std::is_sorted(running.begin(), running.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.pid < b.pid;
    }));
    // The program itself is never offered.
    EXPECT_TRUE(std::none_of(running.begin(), running.end(),
                             [](const platform::ProcessInfo& info) { return info.pid == ::getpid(); }));

    // The pids come back in ascending order. Pid numbers wrap around, so the copy started second
    // may well have the lower one, hence min and max.
    EXPECT_EQ(list.pidsNamed(name), (std::vector<std::int64_t>{std::min(first, second), std::max(first, second)}));
    EXPECT_EQ(list.nameOf(first), name);
    EXPECT_TRUE(list.pidsNamed("no-such-program-here").empty());
    EXPECT_TRUE(list.pidsNamed("").empty());

    // Read afresh: an ended copy is gone from the next answer.
    child.kill(first);
    EXPECT_EQ(list.pidsNamed(name), std::vector<std::int64_t>{second});
    // A pid that no longer exists gives an empty name, not an error.
    EXPECT_EQ(list.nameOf(first), std::string());
}

TEST(ProcessList, NamesLongerThanTheKernelKeepsAreWhole)
{
    // The fixed part alone has 31 characters, while the kernel keeps 15 of a process's name: here
    // "vesper-test-a-r". The whole name therefore has to come from somewhere else.
    ChildProgram child(QStringLiteral("vesper-test-a-rather-long-name-%1").arg(::getpid()));
    const qint64 pid = child.start();
    ASSERT_GT(pid, 0);
    platform::ProcProcessList list;
    const std::string name = child.name().toStdString();
    EXPECT_EQ(list.nameOf(pid), name);
    EXPECT_EQ(list.pidsNamed(name), std::vector<std::int64_t>{pid});
    // The kernel's own, cut short, still finds it.
    EXPECT_EQ(list.pidsNamed(name.substr(0, 15)), std::vector<std::int64_t>{pid});
}

TEST(ProcessList, AnotherUsersProgramsAreNotOffered)
{
    ChildProgram child;
    const qint64 pid = child.start();
    ASSERT_GT(pid, 0);
    // The list takes the user id to work for, so a different id makes this user's own child a
    // stranger's process without needing a second account.
    platform::ProcProcessList stranger(::getuid() + 1);
    EXPECT_TRUE(stranger.pidsNamed(child.name().toStdString()).empty());
    EXPECT_EQ(stranger.nameOf(pid), std::string());
}

}  // namespace
