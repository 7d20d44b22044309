// Started by the seam tests from folders with Chinese names, blanks and an
// apostrophe: writes the command line it got, in UTF-8, into "started.txt"
// beside itself, then waits to be ended when asked to ("wait").
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t self[4096] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, 4096);
    std::wstring folder(self, n);
    folder.resize(folder.find_last_of(L'\\'));
    const std::wstring line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size, nullptr, nullptr);
    const std::wstring marker = folder + L"\\started.txt";
    HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
    if (argc > 1 && std::wstring(argv[1]) == L"wait")
        Sleep(INFINITE);
    return 0;
}
