#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
    std::int64_t pid = 0;
    std::string name;   // UTF-8: the program's file name without its folder ("firefox", "7z.exe")
    std::string title;  // UTF-8: the title of one of its windows, empty where none is known
};

// The programs this user is running, read afresh on every call.
class ProcessList {
public:
    virtual ~ProcessList() = default;

    // This user's processes other than the program itself, by name and then
    // by process id.
    virtual std::vector<ProcessInfo> running() = 0;

    // The ids of this user's running processes called `name`, in rising
    // order; empty when none runs. Names compare as the system does (exactly
    // on Linux; on Windows without regard to case, ".exe" optional).
    virtual std::vector<std::int64_t> pidsNamed(const std::string& name) = 0;

    // The name running() shows for one process; empty when there is no such
    // process of this user's.
    virtual std::string nameOf(std::int64_t pid) = 0;

    // Whether running() can give window titles on this desktop.
    virtual bool knowsTitles() = 0;
};

ProcessList& systemProcessList();

}  // namespace platform
