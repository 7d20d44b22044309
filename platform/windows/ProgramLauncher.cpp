#include "platform/ProgramLauncher.h"

#include "platform/windows/WideText.h"

#include <vector>

namespace platform {

namespace {

class WindowsProgramLauncher final : public ProgramLauncher {
public:
    ActionResult start(const std::string& commandLine) override
    {
        if (commandLine.find_first_not_of(" \t") == std::string::npos)
            return ActionResult::failure("No program to start.");

        // An unquoted path with blanks handed to the command-line parser
        // would run "C:\Program.exe" if one existed; an existing file is
        // therefore named as the program itself.
        // Wide all the way: the program's path may hold any language.
        const std::wstring wide = WideFromUtf8(commandLine);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        const std::wstring line = isFile ? L"\"" + wide + L"\"" : wide;
        std::vector<wchar_t> writable(line.begin(), line.end());
        writable.push_back(L'\0');

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWNORMAL;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(isFile ? wide.c_str() : nullptr, writable.data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &process))
            return ActionResult::failure("Cannot start " + commandLine + ": error "
                                         + std::to_string(GetLastError()) + ".");
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return ActionResult::success();
    }
};

}  // namespace

ProgramLauncher& systemProgramLauncher()
{
    static WindowsProgramLauncher launcher;
    return launcher;
}

}  // namespace platform
