#pragma once

#include <optional>
#include <string>

namespace platform {

// Whether a package manager is installing software now. It is only ever
// looked at, never taken: a lock held by Vesper would stop the very
// updates it waits for.
class PackageActivity {
public:
    virtual ~PackageActivity() = default;
    // Why this cannot be told on this computer, empty when it can.
    virtual std::string unavailable() { return {}; }
    // True while something installs; nothing when it cannot be told now.
    virtual std::optional<bool> installing() = 0;
};

// Debian's dpkg front-end lock and PackageKit's transactions on Linux; the
// Windows Installer's _MSIExecute mutex on Windows.
PackageActivity& systemPackageActivity();

}  // namespace platform
