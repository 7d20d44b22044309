#pragma once

// The Windows calls behind the process watcher, the process list and the
// idle monitor, kept apart from the Qt code that wires them to the event
// loop so that they can be compiled on their own.

#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::win {

// A handle that can be waited on for the end of process `pid`, once it is
// known to be this user's and still running; null with the reason
// otherwise. The caller closes it.
void* openForWatch(std::int64_t pid, WatchRefusal& refusal, std::string& reason);
void closeHandle(void* handle);
// Whether a process handle is signalled: the process has ended.
bool isSignalled(void* handle);

// This user's processes, with the title of a visible window of each where
// it has one.
std::vector<ProcessInfo> userProcesses();

// Whether `name` names `exeName` as Windows compares file names: without
// regard to case, ".exe" optional.
bool sameProgram(const std::string& name, const std::string& exeName);

// Milliseconds since the last keyboard or mouse input of this session.
std::optional<std::int64_t> idleMs();

}  // namespace platform::win
