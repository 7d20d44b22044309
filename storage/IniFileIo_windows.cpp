#ifdef _WIN32

#include "storage/IniFileIo.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>

#include "platform/windows/WideText.h"

#include <algorithm>
#include <vector>

namespace storage::inifile {

namespace {

std::wstring wide(const std::string& utf8)
{
    return platform::WideFromUtf8(utf8);
}

std::string describe(const std::string& what, const std::string& path, DWORD error)
{
    return what + " " + path + ": system error " + std::to_string(error);
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset()
    {
        if (valid())
            CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE h_;
};

// The real file behind links and junctions, so that the link survives the
// replacement of its target.
std::wstring finalPath(const std::wstring& path)
{
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return path;
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return path;
        if (n < buffer.size())
            return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
}

std::wstring folderOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

ReadResult readWide(const std::wstring& path, const std::string& shownPath)
{
    ReadResult result;
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            result.status = ReadResult::Missing;
        } else {
            result.status = ReadResult::Failed;
            result.error = describe("cannot open", shownPath, error);
        }
        return result;
    }
    LARGE_INTEGER size {};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        result.status = ReadResult::Failed;
        result.error = "not a regular file: " + shownPath;
        return result;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxFileSize) {
        result.status = ReadResult::Failed;
        result.error = "file too large: " + shownPath;
        return result;
    }
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
            result.status = ReadResult::Failed;
            result.error = describe("cannot read", shownPath, GetLastError());
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        if (result.bytes.size() + n > kMaxFileSize) {
            result.status = ReadResult::Failed;
            result.error = "file too large: " + shownPath;
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, n);
    }
    result.status = ReadResult::Ok;
    return result;
}

bool isLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Where the text goes: the real file behind a link. A link whose target does
// not exist yet is opened once, which creates the target as on Linux, so
// that the write changes the target and the link stays; replacing the link
// itself with a plain file would cut it.
std::wstring writeTarget(const std::wstring& path)
{
    const std::wstring target = finalPath(path);
    if (target != path || !isLink(path))
        return target;
    Handle created(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    created.reset();
    return finalPath(path);
}

// Renames the finished temporary file over the settings file. Before the
// rename semantics of Windows 10, a rename over a file that another process
// has open fails even where the opener allowed it (our own readers do);
// readers hold the file for a moment only, so the rename is tried again for
// up to a second.
bool renameOver(const std::wstring& temporary, const std::wstring& target)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD reason = GetLastError();
        if ((reason != ERROR_ACCESS_DENIED && reason != ERROR_SHARING_VIOLATION) || attempt == 50) {
            SetLastError(reason);
            return false;
        }
        Sleep(20);
    }
}

// The attributes a user gives a file (a hidden config.ini stays hidden). The
// renamed temporary file has its own, so the old file's are put back.
constexpr DWORD kUserAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

void restoreAttributes(const std::wstring& path, DWORD before)
{
    const DWORD now = GetFileAttributesW(path.c_str());
    if (before == INVALID_FILE_ATTRIBUTES || now == INVALID_FILE_ATTRIBUTES
        || (now & kUserAttributes) == (before & kUserAttributes))
        return;
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;
    const DWORD wanted = (now & settable) | (before & kUserAttributes);
    // The text is stored either way; a failure here only shows the file.
    SetFileAttributesW(path.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

ReadResult readAll(const std::string& path)
{
    return readWide(wide(path), path);
}

bool update(const std::string& path, const Edit& edit, std::string& error)
{
    const std::wstring target = writeTarget(wide(path));

    // A lock on a file of its own, since the settings file is replaced by
    // every write; Windows drops it when a holder dies.
    const std::wstring lockPath = target + L".lock";
    Handle lock(CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock.valid()) {
        error = describe("cannot create the lock file for", path, GetLastError());
        return false;
    }
    // Another copy holds it only for a read and a rename; one that holds
    // it longer is stuck, and the caller hears so instead of waiting on it.
    const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        OVERLAPPED whole {};
        if (LockFileEx(lock.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            break;
        const DWORD reason = GetLastError();
        if (reason != ERROR_LOCK_VIOLATION && reason != ERROR_IO_PENDING) {
            error = describe("cannot lock", path, reason);
            return false;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            error = "the settings file is held by another process; nothing was stored: " + path;
            return false;
        }
        Sleep(5);
    }

    // Read again under the lock: what another copy stored a moment ago must
    // be part of what we write back.
    const ReadResult current = readWide(target, path);
    if (current.status == ReadResult::Failed) {
        // Writing now would replace a file we could not see with only our
        // own key.
        error = current.error;
        return false;
    }
    // A rename needs only a writable folder, so a file the user made
    // read-only would be replaced all the same; its attribute says no.
    if (current.status == ReadResult::Ok) {
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            error = describe("cannot write", path, ERROR_ACCESS_DENIED) + " (the file is read-only)";
            return false;
        }
    }
    const std::optional<std::string> replacement = edit(current.bytes);
    if (!replacement)
        return true;

    const std::wstring temporary = folderOf(target) + L"\\." + nameOf(target) + L".tmp";
    {
        Handle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
        if (!out.valid()) {
            error = describe("cannot create a temporary file for", path, GetLastError());
            return false;
        }
        std::size_t done = 0;
        while (done < replacement->size()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(replacement->size() - done, 1u << 20));
            if (!WriteFile(out.get(), replacement->data() + done, chunk, &n, nullptr) || n == 0) {
                error = describe("cannot write", path, GetLastError());
                out.reset();
                DeleteFileW(temporary.c_str());
                return false;
            }
            done += n;
        }
        if (!FlushFileBuffers(out.get())) {
            error = describe("cannot flush", path, GetLastError());
            out.reset();
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    // One rename puts the new text in place: whoever opens the name sees
    // the old file or the new one, and so does a crash at any moment.
    // ReplaceFile would keep the old file's ACL and creation time, but it
    // works in steps (its own errors tell of an old file gone from its name
    // that the new one has not taken yet), and a reader or a crash in
    // between finds no file at all. The new file takes the folder's ACL, as
    // a fresh settings file does.
    const DWORD attributes
        = current.status == ReadResult::Ok ? GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (!renameOver(temporary, target)) {
        error = describe("cannot replace", path, GetLastError());
        DeleteFileW(temporary.c_str());
        return false;
    }
    restoreAttributes(target, attributes);
    return true;
}

bool canCreateBeside(const std::string& path, std::string& error)
{
    const std::wstring target = writeTarget(wide(path));
    const std::wstring probe =
        folderOf(target) + L"\\." + nameOf(target) + L".probe" + std::to_wstring(GetCurrentProcessId());
    Handle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.valid()) {
        error = describe("cannot create files in the folder of", path, GetLastError());
        return false;
    }
    // A full disk still lets an empty file be made; one byte tells.
    DWORD written = 0;
    if (!WriteFile(file.get(), "v", 1, &written, nullptr) || written != 1 || !FlushFileBuffers(file.get())) {
        error = describe("cannot write in the folder of", path, GetLastError());
        return false;
    }
    return true;
}

bool belongsToAnotherUser(const std::string&, std::string&)
{
    // A settings file closed to this user's writes is reported by the
    // first write like any other that fails.
    return false;
}

}  // namespace storage::inifile

#endif  // _WIN32
