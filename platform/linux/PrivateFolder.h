#pragma once

#include <string>

namespace platform {

// A folder that only this user can enter, for the lock and the channel of
// a running Vesper: another user who can read the program's folder must
// neither hold the lock nor answer in Vesper's place. Found from the
// user's entry in the password database rather than from HOME, so that a
// desktop, a cron job, an ssh or sudo shell of the same user all meet at
// the same place: ~/.cache/vesper where the home and its .cache are the
// user's, else $XDG_RUNTIME_DIR/vesper where that is the user's private
// folder, else /tmp/vesper-UID.
//
// False with the reasons when no such folder can be had: one that is there
// but belongs to someone else, or is a link, is never used.
bool userPrivateFolder(std::string& folder, std::string& error);

// The same choice among given places: the home folder (empty: none known),
// the runtime folder (empty: none) and the last resort.
bool choosePrivateFolder(const std::string& home, const std::string& runtime, const std::string& fallback,
                         std::string& folder, std::string& error);

// The same checks for a given folder: made if missing (mode 0700), else
// accepted only as a real folder owned by this user, its permissions
// narrowed to the owner's.
bool makePrivateFolder(const std::string& folder, std::string& error);

}  // namespace platform
