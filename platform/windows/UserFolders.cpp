#include "platform/UserFolders.h"

#include "platform/windows/WideText.h"

#include <cstdlib>

namespace platform {

namespace {

std::string LastError()
{
    return "error " + std::to_string(GetLastError());
}

class WindowsUserFolders : public UserFolders {
public:
    // Windows keeps a user's settings in the roaming application data.
    std::string ConfigHome() override
    {
        const wchar_t* appData = _wgetenv(L"APPDATA");
        // An unset variable comes back as null, which must not reach the std::wstring conversion.
        return appData ? Utf8FromWide(appData) : std::string();
    }

    FolderState Examine(const std::string& folder) override
    {
        FolderState state;
        const std::wstring wide = WideFromUtf8(folder);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // A plain file at this path counts as no folder; the state keeps its defaults.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return state;
        state.exists = true;
        // Access lists decide, and only trying tells what they allow.
        const std::wstring probe = wide + L"\\.vesper-write-test";
        // CREATE_NEW refuses to touch an existing file of that name, and FILE_FLAG_DELETE_ON_CLOSE
        // removes the probe once its handle is closed.
        const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        state.writable = file != INVALID_HANDLE_VALUE;
        if (state.writable)
            CloseHandle(file);
        // A folder the user may write is theirs to use on Windows: shared
        // folders are not writable by other users unless made so on purpose.
        state.ownedByUser = state.writable;
        return state;
    }

    bool FileExists(const std::string& path) override
    {
        return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool MakeFolder(const std::string& folder, std::string& error) override
    {
        const std::wstring wide = WideFromUtf8(folder);
        // Makes parents first, since CreateDirectoryW creates one level only. Starting at index 3
        // steps over a drive root: "C:\Users\me" is cut at 8, giving "C:\Users", then at npos,
        // giving the whole path.
        for (std::size_t cut = wide.find_first_of(L"\\/", 3);; cut = wide.find_first_of(L"\\/", cut + 1)) {
            const std::wstring part = wide.substr(0, cut);
            if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
                error = "cannot make " + Utf8FromWide(part) + ": " + LastError();
                return false;
            }
            if (cut == std::wstring::npos)
                break;
        }
        return true;
    }

    bool CopyIfMissing(const std::string& from, const std::string& to, std::string& error) override
    {
        // CopyFileW with bFailIfExists keeps a file that is already there.
        if (!CopyFileW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), TRUE) && GetLastError() != ERROR_FILE_EXISTS) {
            error = "cannot copy " + from + " to " + to + ": " + LastError();
            return false;
        }
        return true;
    }
};

}  // namespace

UserFolders& systemUserFolders()
{
    // Built on the first call and kept until exit; callers borrow the reference.
    static WindowsUserFolders folders;
    return folders;
}

}  // namespace platform
