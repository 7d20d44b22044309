/*
 * Opens an address in the user's browser. The shell is asked first; only when it refuses is the
 * program registered for .htm files looked up in the registry and started with a command line
 * built for the address. Text is held as UTF-8 in std::string and converted to UTF-16 for the
 * Windows calls.
 */
#include "platform/UrlOpener.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace platform {

namespace {

std::wstring widen(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // This call only measures. The size has no terminator in it, as an explicit length is given,
    // and a failure gives n = 0 and so an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// The default value of a key under HKEY_CLASSES_ROOT. Values longer than the
// shell's path limit are refused rather than cut, so a half command never
// runs.
bool readClassDefault(const std::wstring& key, std::wstring& value)
{
    wchar_t buffer[MAX_PATH] = {};
    // In bytes, not characters: 260 characters of 2 bytes make 520.
    LONG size = sizeof buffer;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    buffer[MAX_PATH - 1] = L'\0';
    value = buffer;
    return true;
}

// Some systems refuse the "open" verb for an address although a browser is
// registered for web pages; then that browser is started by hand.
bool startRegisteredBrowser(const std::string& address)
{
    // The default value of .htm names a file type, under which the command is then looked up: with
    // htmlfile, the second key read is htmlfile\shell\open\command.
    std::wstring pageType;
    std::wstring command;
    if (!readClassDefault(L".htm", pageType) || !readClassDefault(pageType + L"\\shell\\open\\command", command))
        return false;
    const std::wstring line = widen(browserCommandLine(narrow(command), address));
    // CreateProcessW may write into its command line, so it gets a copy of its own.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

class WindowsUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& address) override
    {
        if (address.empty())
            return false;
        const std::wstring wide = widen(address);
        const INT_PTR result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
        // ShellExecuteW returns a number above 32 for success; 32 and below stand for errors.
        if (result > 32)
            return true;
        return startRegisteredBrowser(address);
    }
};

}  // namespace

UrlOpener& systemUrlOpener()
{
    static WindowsUrlOpener opener;
    return opener;
}

}  // namespace platform
