/*
 * Starts the program at login through one value under the current user's Run key. Reading and
 * writing both build the expected command line afresh from the running executable's path, so an
 * entry naming a copy elsewhere reads as disabled, and enabling overwrites it. Nothing is cached
 * between calls: the registry holds the only record.
 */
#include "platform/Autostart.h"

#include "platform/ExecutablePath.h"
#include "platform/windows/WideText.h"

#include <string>
#include <vector>

namespace platform {

namespace {

const wchar_t* const RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const ValueName = L"Vesper";

// The command line the Run value holds for this executable.
std::wstring CommandLine()
{
    // The quotes keep a path with spaces in one piece, as in "C:\My Apps\v.exe" --login.
    return L"\"" + WideFromUtf8(executablePath()) + L"\" --login";
}

class RegistryAutostart : public Autostart {
public:
    bool isEnabled() const override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, RunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return false;
        DWORD type = 0;
        DWORD bytes = 0;
        bool enabled = false;
        if (RegQueryValueExW(key, ValueName, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS
            && (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
            // The size is in bytes and stored text may lack its terminator, so one zeroed element
            // is added: 20 bytes give 11 elements.
            std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1, L'\0');
            if (RegQueryValueExW(key, ValueName, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes)
                == ERROR_SUCCESS)
                enabled = _wcsicmp(value.data(), CommandLine().c_str()) == 0;
        }
        RegCloseKey(key);
        return enabled;
    }

    bool setEnabled(bool enabled, std::string& error) override
    {
        HKEY key = nullptr;
        LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                      nullptr, &key, nullptr);
        if (result != ERROR_SUCCESS) {
            error = "cannot open the Run key of the registry (error " + std::to_string(result) + ")";
            return false;
        }
        if (enabled) {
            const std::wstring command = CommandLine();
            // The size counts bytes and includes the terminator: 10 characters make 22.
            result = RegSetValueExW(key, ValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        } else {
            // Only a value matching this executable is deleted; another command stays, and the
            // call still succeeds.
            result = isEnabled() ? RegDeleteValueW(key, ValueName) : ERROR_SUCCESS;
            // A value that vanished after the check is already the wanted state.
            if (result == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
        }
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) {
            error = "cannot change the Run value of the registry (error " + std::to_string(result) + ")";
            return false;
        }
        return true;
    }
};

}  // namespace

Autostart& systemAutostart()
{
    static RegistryAutostart autostart;
    return autostart;
}

}  // namespace platform
