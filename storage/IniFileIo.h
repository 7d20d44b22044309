#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The few file-system services the settings file needs, kept apart from its
// text handling so that only this seam knows the operating system.
namespace storage::inifile {

// Settings files are small; anything beyond this is not one of ours, and
// refusing it keeps a stray huge file from exhausting memory.
constexpr std::size_t kMaxFileSize = 64u * 1024u * 1024u;

// Longest wait for another process's hold on the settings: a write happens
// on the window's thread, and a firing writes too.
constexpr std::chrono::milliseconds kLockWait{500};

struct ReadResult {
    enum Status { Ok, Missing, Failed };
    Status status = Missing;
    std::string bytes;
    std::string error;
};

// The whole file; Missing when it does not exist (a fresh installation).
ReadResult readAll(const std::string& path);

// Given the current bytes (empty when the file does not exist), returns the
// new bytes, or nothing to leave the file alone.
using Edit = std::function<std::optional<std::string>(const std::string& current)>;

// Runs a read-modify-write of the file while holding a lock shared with
// every other process that edits it this way, and replaces the file whole:
// readers and a crash at any moment see either the old text or the new.
// A symbolic link is followed, so the link stays and its target changes.
// Returns false with a reason when the file was left unchanged by a failure.
bool update(const std::string& path, const Edit& edit, std::string& error);

// Whether a new file can be made in the folder of path now (what every
// update needs), by making one and removing it again.
bool canCreateBeside(const std::string& path, std::string& error);

// Whether the file is there and someone else's, writable by this user or
// not: a file that is not ours to use. The owner is named in owner.
bool belongsToAnotherUser(const std::string& path, std::string& owner);

}  // namespace storage::inifile
