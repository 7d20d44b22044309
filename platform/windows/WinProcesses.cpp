/*
 * Finds, opens and lists processes that run under the same user as this one, and measures input
 * idle time. Ownership is decided by comparing the user SID in a process's token with the SID of
 * this process, which is read once and cached. Both openForWatch() and userProcesses() rest on
 * that check; the first hands an open handle to its caller, the second closes each handle as it
 * goes.
 */
#include "platform/windows/WinProcesses.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <memory>

namespace platform::win {

namespace {

std::string utf8(const wchar_t* text)
{
    // A length of -1 means null-terminated input, so the size includes the terminator: 1 is an
    // empty text and 0 a failure.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size - 1), '\0');
    // The terminator lands in the slot std::string keeps for its own.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
    return result;
}

// The user a token belongs to, as a copy of its SID.
std::vector<unsigned char> tokenUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // This call is expected to fail; it only reports how large the buffer must be.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::vector<unsigned char> sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
        // User.Sid points into buffer, so the bytes are copied out before buffer goes away.
        const DWORD length = GetLengthSid(user->User.Sid);
        const auto* bytes = static_cast<const unsigned char*>(user->User.Sid);
        sid.assign(bytes, bytes + length);
    }
    CloseHandle(token);
    return sid;
}

const std::vector<unsigned char>& ownUser()
{
    static const std::vector<unsigned char> sid = tokenUser(GetCurrentProcess());
    return sid;
}

bool isOwnUsers(HANDLE process)
{
    const std::vector<unsigned char> sid = tokenUser(process);
    // An empty SID means the lookup failed. Without this test, two failed lookups would compare
    // equal and pass for the same user.
    return !sid.empty() && sid == ownUser();
}

std::string message(DWORD error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system stores a pointer to its own buffer in text,
    // hence the cast of its address; LocalFree releases it.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result = text ? utf8(text) : "error " + std::to_string(error);
    LocalFree(text);
    // System messages end in a line break, which would split the caller's sentence.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

// Returning TRUE keeps EnumWindows going, so a skipped window doesn't end the search.
BOOL CALLBACK collectTitle(HWND window, LPARAM data)
{
    // Owned windows, such as dialogs, are passed over in favour of their owner.
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER))
        return TRUE;
    wchar_t title[512];
    if (GetWindowTextW(window, title, 512) <= 0)
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // emplace leaves an existing entry alone, so a process with several windows keeps the first
    // title met.
    reinterpret_cast<std::map<std::int64_t, std::string>*>(data)->emplace(pid, utf8(title));
    return TRUE;
}

}  // namespace

void* openForWatch(std::int64_t pid, WatchRefusal& refusal, std::string& reason)
{
    refusal = WatchRefusal::None;
    // Process ids are 32-bit; a larger value would be cut by the cast, 4294967301 becoming 5, and
    // name another process.
    if (pid <= 0 || pid > 0xffffffffLL) {
        refusal = WatchRefusal::NoSuchProcess;
        return nullptr;
    }
    if (static_cast<DWORD>(pid) == GetCurrentProcessId()) {
        refusal = WatchRefusal::OwnProcess;
        return nullptr;
    }
    // SYNCHRONIZE is what permits waiting on the handle; the limited query right is enough to open
    // the token.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        const DWORD error = GetLastError();
        // OpenProcess gives this error for an id that no process has.
        if (error == ERROR_INVALID_PARAMETER)
            refusal = WatchRefusal::NoSuchProcess;
        else if (error == ERROR_ACCESS_DENIED)
            refusal = WatchRefusal::OtherUser;
        else {
            refusal = WatchRefusal::Failed;
            reason = message(error);
        }
        return nullptr;
    }
    // The handle keeps this very process: an id reused after it ended
    // cannot slip in between these checks.
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
        refusal = WatchRefusal::NoSuchProcess;
    else if (!isOwnUsers(process))
        refusal = WatchRefusal::OtherUser;
    // A refused process must not leave its handle open, as the caller gets null and has nothing to
    // close.
    if (refusal != WatchRefusal::None) {
        CloseHandle(process);
        return nullptr;
    }
    return process;
}

void closeHandle(void* handle)
{
    if (handle)
        CloseHandle(static_cast<HANDLE>(handle));
}

bool isSignalled(void* handle)
{
    return handle && WaitForSingleObject(static_cast<HANDLE>(handle), 0) == WAIT_OBJECT_0;
}

std::vector<ProcessInfo> userProcesses()
{
    std::vector<ProcessInfo> list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return list;
    std::map<std::int64_t, std::string> titles;
    EnumWindows(collectTitle, reinterpret_cast<LPARAM>(&titles));
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // Id 0 is the system idle process.
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == self)
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        // The handle is needed only for this check and is closed before the result is used, so
        // both outcomes release it.
        const bool ours = isOwnUsers(process);
        CloseHandle(process);
        if (!ours)
            continue;
        ProcessInfo info;
        info.pid = entry.th32ProcessID;
        info.name = utf8(entry.szExeFile);
        const auto title = titles.find(info.pid);
        if (title != titles.end())
            info.title = title->second;
        list.push_back(std::move(info));
    }
    CloseHandle(snapshot);
    return list;
}

// Only A to Z are folded; other bytes must match exactly. "Notepad" matches "NOTEPAD.EXE" because
// "notepad" plus ".exe" equals the lowered second name.
bool sameProgram(const std::string& name, const std::string& exeName)
{
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
        return text;
    };
    const std::string a = lower(name);
    const std::string b = lower(exeName);
    return a == b || a + ".exe" == b;
}

// Unsigned subtraction carries over the wrap: input at tick 4294967000 and a current tick of 200
// give 496 ms. A failed query gives nullopt rather than zero, which would read as fresh input.
std::optional<std::int64_t> idleMs()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (!GetLastInputInfo(&info))
        return std::nullopt;
    // Both count in the same 32-bit milliseconds; the difference is right
    // across the wrap after 49.7 days.
    return static_cast<std::int64_t>(static_cast<DWORD>(GetTickCount() - info.dwTime));
}

}  // namespace platform::win
