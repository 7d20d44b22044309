/*
 * Ends the Windows session or puts the computer to sleep. The actions go through two helpers,
 * exitWindows and setPowerState, which first ask for the shutdown privilege, then make the system
 * call and turn its outcome into an ActionResult. A failure carries the text of the thread's last
 * error, so lastErrorText has to run before another system call replaces that error.
 */
#include "platform/PowerActions.h"

#include <windows.h>
#include <powrprof.h>

#include <string>

namespace platform {

namespace {

std::string lastErrorText(const char* what)
{
    // Read before anything else, since FormatMessageA can overwrite it.
    const DWORD code = GetLastError();
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, which
    // is why LocalFree is needed below. A code without a system text gives n = 0 and is reported
    // by its number.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text = std::string(what) + " failed: ";
    text += n ? std::string(buffer, n) : "error " + std::to_string(code);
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
    LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // The change is made to the process's token itself, so it outlasts this handle.
    CloseHandle(token);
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
    // The first flag picks the state: FALSE hibernates, TRUE suspends.
    ActionResult hibernate() override { return setPowerState("Hibernate", FALSE, FALSE); }
    ActionResult suspend() override { return setPowerState("Suspend", TRUE, TRUE); }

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

    // Returns only after the computer has woken up again.
    static ActionResult setPowerState(const char* what, BOOL suspend, BOOL force)
    {
        std::string error;
        if (!enableShutdownPrivilege(error))
            return ActionResult::failure(error);
        if (!SetSystemPowerState(suspend, force))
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
