#pragma once

#include <string>

namespace platform {

// What the choice of the folder for config.ini and the databases asks of
// the system: where the user's own settings belong, and whether a folder
// may be written by the user running Vesper.
class UserFolders {
public:
    struct FolderState {
        bool exists = false;
        // This user may make and replace files in it (root: unless the
        // file system is read-only).
        bool writable = false;
        // It belongs to the user running Vesper; files written into another
        // user's folder would end up theirs to lose.
        bool ownedByUser = false;
        // It belongs to some other person's account: neither this user's
        // nor the system's (root's /, /home, /tmp). Where the system cannot
        // tell, false.
        bool ownedByAnotherUser = false;
    };

    virtual ~UserFolders() = default;

    // The folder for the user's settings: $XDG_CONFIG_HOME where it is an
    // absolute path, else .config in the home folder. Empty when no home
    // folder is known.
    virtual std::string ConfigHome() = 0;

    virtual FolderState Examine(const std::string& folder) = 0;
    virtual bool FileExists(const std::string& path) = 0;

    // Makes the folder and any missing parents; the new ones only the user
    // may open, as for every folder of settings. The folder itself, new or
    // not, must then be the user's, and is closed to others.
    virtual bool MakeFolder(const std::string& folder, std::string& error) = 0;

    // Copies `from` to `to` unless `to` is there. Another start doing the
    // same at the same moment never sees a half-written file, and a file
    // that appeared meanwhile is kept.
    virtual bool CopyIfMissing(const std::string& from, const std::string& to, std::string& error) = 0;
};

UserFolders& systemUserFolders();

}  // namespace platform
