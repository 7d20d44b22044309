/*
 * Reads facts about one process from the text files and links under /proc/<pid>. Each call opens
 * its files afresh and keeps nothing between calls, so two answers about the same id may describe
 * different moments, or even different processes. The start time from readStatus closes that gap:
 * isRunning compares it with a remembered one.
 */
#include "platform/linux/ProcFiles.h"

#include <fstream>
#include <sstream>

#include <limits.h>
#include <unistd.h>

namespace platform::proc {

namespace {

std::string path(std::int64_t pid, const char* file)
{
    return "/proc/" + std::to_string(pid) + "/" + file;
}

}  // namespace

std::optional<Status> readStatus(std::int64_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    // The name in stat may hold blanks and parentheses itself, so the fields
    // are counted from the last ')'.
    std::ifstream statFile(path(pid, "stat"));
    std::string stat;
    if (!statFile || !std::getline(statFile, stat))
        return std::nullopt;
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    // With "7 (my (odd) app) S", the first '(' and the last ')' enclose "my (odd) app", and the
    // state is the first word after them.
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    Status status;
    status.comm = stat.substr(open + 1, close - open - 1);
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    fields >> state;
    status.zombie = state == "Z" || state == "X";
    // Field 22 is the start time; the state was field 3.
    std::string skipped;
    // Skips the 18 words of fields 4 to 21, so the next read lands on field 22.
    for (int field = 4; field < 22 && fields; ++field)
        fields >> skipped;
    if (!(fields >> status.startTime))
        return std::nullopt;

    std::ifstream statusFile(path(pid, "status"));
    std::string line;
    bool haveUid = false;
    while (std::getline(statusFile, line)) {
        // The first number on the "Uid:" line is the real user id; the effective one and others
        // follow it.
        if (line.compare(0, 4, "Uid:") == 0) {
            std::istringstream uids(line.substr(4));
            unsigned long uid = 0;
            haveUid = static_cast<bool>(uids >> uid);
            status.uid = static_cast<uid_t>(uid);
            break;
        }
    }
    if (!haveUid)
        return std::nullopt;
    return status;
}

bool isRunning(std::int64_t pid, std::uint64_t startTime)
{
    const std::optional<Status> status = readStatus(pid);
    return status && !status->zombie && status->startTime == startTime;
}

std::string exeName(std::int64_t pid)
{
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(path(pid, "exe").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string exe(target, static_cast<std::size_t>(length));
    // A program replaced on disk while it runs (an update) reads
    // "/usr/bin/firefox (deleted)".
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.erase(exe.size() - deleted.size());
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

bool hasCommandLine(std::int64_t pid)
{
    std::ifstream file(path(pid, "cmdline"));
    char first = 0;
    // A kernel thread's cmdline opens normally but is empty, so only reading a byte tells it
    // apart.
    return file && file.get(first);
}

}  // namespace platform::proc
