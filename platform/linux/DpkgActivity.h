#pragma once

#include "platform/PackageActivity.h"

#include <QDBusConnection>

#include <memory>

namespace platform {

// An installation runs while a process holds the fcntl lock on dpkg's
// front-end lock file (apt, dpkg, unattended-upgrades, synaptic all take
// it), or while PackageKit has a transaction going. The lock is tested,
// never taken: from the file itself where it can be opened, from
// /proc/locks by its inode where it cannot (it is root's, 0640).
class DpkgActivity final : public PackageActivity {
public:
    explicit DpkgActivity(std::string lockPath, QDBusConnection systemBus, std::string procLocks = "/proc/locks");
    ~DpkgActivity() override;
    std::optional<bool> installing() override;

    // Whether a process holds a lock on `path` now; nothing when that
    // cannot be told. A missing file is no lock: no dpkg here.
    static std::optional<bool> lockHeld(const std::string& path, const std::string& procLocks);

private:
    struct PackageKit;
    std::string lockPath_;
    std::string procLocks_;
    std::unique_ptr<PackageKit> packageKit_;
};

}  // namespace platform
