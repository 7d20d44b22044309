#include "platform/PowerActions.h"

#include <windows.h>
#include <powrprof.h>

#include <string>

namespace platform {

namespace {

std::string lastErrorText(const char* what)
{
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    // English whatever the system's language, and in UTF-8: the code-page
    // text of the message would not survive the way to the window.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                   reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = std::string(what) + " failed: ";
    std::string message = n ? std::string(buffer, n) : std::string();
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    text += message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
    if (buffer)
        LocalFree(buffer);
    return text;
}

// Windows refuses to end the session of a process that has not switched on
// the shutdown privilege in its own token, even for an administrator.
bool enableShutdownPrivilege(std::string& error)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        error = lastErrorText("Opening the process token");
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        error = lastErrorText("Looking up the shutdown privilege");
        CloseHandle(token);
        return false;
    }
    // Succeeds without switching anything on when the account lacks the
    // privilege; only the last error tells.
    const BOOL adjusted = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    const DWORD reason = GetLastError();
    CloseHandle(token);
    if (!adjusted) {
        SetLastError(reason);
        error = lastErrorText("Enabling the shutdown privilege");
        return false;
    }
    if (reason == ERROR_NOT_ALL_ASSIGNED) {
        error = "This account may not shut the computer down (it lacks SeShutdownPrivilege).";
        return false;
    }
    return true;
}

class WindowsPowerActions final : public PowerActions {
public:
    ActionResult powerOff(bool force) override
    {
        return exitWindows("Power off", EWX_SHUTDOWN | EWX_POWEROFF | (force ? EWX_FORCE : 0));
    }
    ActionResult restart(bool force) override
    {
        return exitWindows("Restart", EWX_REBOOT | (force ? EWX_FORCE : 0));
    }
    ActionResult logOff(bool force) override
    {
        return exitWindows("Log off", EWX_LOGOFF | (force ? EWX_FORCE : 0));
    }
    ActionResult hibernate() override { return suspendState("Hibernate", TRUE); }
    ActionResult suspend() override { return suspendState("Suspend", FALSE); }
    ActionResult lockScreen() override
    {
        // Needs no privilege: any user may lock their own desktop.
        if (!LockWorkStation())
            return ActionResult::failure(lastErrorText("Lock the screen"));
        return ActionResult::success();
    }

private:
    static ActionResult exitWindows(const char* what, UINT flags)
    {
        std::string error;
        if (!enableShutdownPrivilege(error))
            return ActionResult::failure(error);
        // ExitWindowsEx only starts the shutdown and returns, so success means that it was begun,
        // not that it finished.
        if (!ExitWindowsEx(flags, 0))
            return ActionResult::failure(lastErrorText(what));
        return ActionResult::success();
    }

    // Returns only after the computer has woken up again. Not forced:
    // programs may still object, as they may on Linux through logind; wake
    // timers stay as the user set them.
    static ActionResult suspendState(const char* what, BOOLEAN hibernate)
    {
        std::string error;
        if (!enableShutdownPrivilege(error))
            return ActionResult::failure(error);
        if (!SetSuspendState(hibernate, FALSE, FALSE))
            return ActionResult::failure(lastErrorText(what));
        return ActionResult::success();
    }
};

}  // namespace

PowerActions& systemPowerActions()
{
    static WindowsPowerActions actions;
    return actions;
}

}  // namespace platform
