#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// What /proc tells about one process.
namespace platform::proc {

struct Status {
    uid_t uid = 0;               // the real user: who started it
    bool zombie = false;         // ended, not yet collected by its parent
    std::uint64_t startTime = 0; // in clock ticks since boot: tells a reused id from the process that had it
    std::string comm;            // the kernel's name, cut to 15 bytes
};

// Nothing when there is no such process (or it went while being read).
std::optional<Status> readStatus(std::int64_t pid);

// Whether the process that started at `startTime` still runs.
bool isRunning(std::int64_t pid, std::uint64_t startTime);

// The file name of the program the process runs, without its folder; empty
// for kernel threads and where the link cannot be read.
std::string exeName(std::int64_t pid);

// Whether it has a command line at all: kernel threads have none.
bool hasCommandLine(std::int64_t pid);

}  // namespace platform::proc
