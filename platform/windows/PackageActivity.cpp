#include "platform/PackageActivity.h"

#include <windows.h>

namespace platform {

namespace {

// The Windows Installer keeps its _MSIExecute mutex while it installs.
// Waiting on it would take it, so only whether it exists is asked.
class InstallerActivity final : public PackageActivity {
public:
    std::optional<bool> installing() override
    {
        HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\_MSIExecute");
        if (!mutex)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional<bool>(false) : std::nullopt;
        CloseHandle(mutex);
        return true;
    }
};

}  // namespace

PackageActivity& systemPackageActivity()
{
    static InstallerActivity activity;
    return activity;
}

}  // namespace platform
