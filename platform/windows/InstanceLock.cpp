#include "platform/InstanceLock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/windows/WideText.h"

#include <cstdio>
#include <string>

namespace platform {

namespace {

std::wstring wide(const std::string& utf8)
{
    return platform::WideFromUtf8(utf8);
}

std::string hex(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// The folder's identity: its volume and its file id there. The same folder
// reached through other capitals, forward slashes, a trailing separator, a
// short 8.3 name, a junction or a subst drive has the same one, as the
// folder's inode is the same on Linux however its path is written.
bool folderIdentity(const std::string& folder, std::string& identity, std::string& error)
{
    HANDLE handle = CreateFileW(wide(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot open " + folder + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info);
    const DWORD reason = GetLastError();
    // ReFS has 128-bit file ids, of which the short form is not unique.
    FILE_ID_INFO id{};
    const bool longId = known && GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id);
    CloseHandle(handle);
    if (!known) {
        error = "cannot identify " + folder + " (error " + std::to_string(reason) + ")";
        return false;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = folder + " is not a folder";
        return false;
    }
    if (longId) {
        identity = hex(reinterpret_cast<const unsigned char*>(&id.VolumeSerialNumber), sizeof id.VolumeSerialNumber)
            + "-" + hex(id.FileId.Identifier, sizeof id.FileId.Identifier);
    } else {
        const unsigned char* volume = reinterpret_cast<const unsigned char*>(&info.dwVolumeSerialNumber);
        const DWORD index[2] = {info.nFileIndexHigh, info.nFileIndexLow};
        identity = hex(volume, sizeof info.dwVolumeSerialNumber) + "-"
            + hex(reinterpret_cast<const unsigned char*>(index), sizeof index);
    }
    return true;
}

}  // namespace

struct InstanceLock::Handle {
    HANDLE mutex = nullptr;
};

InstanceLock::InstanceLock(std::string folder) : folder_(std::move(folder)) {}

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Result InstanceLock::TryAcquire(std::string& error)
{
    if (IsHeld())
        return Result::Acquired;
    std::string identity;
    if (!folderIdentity(folder_, identity, error))
        return Result::Failed;
    // A named mutex that exists for as long as a process has it open: the
    // system closes it with the process, however that ends, and nothing is
    // left behind. In the global namespace, so that a start from another
    // session (a scheduled task, an ssh shell) finds the desktop's Vesper
    // of this folder, as on Linux.
    const std::string name = "Global\\vesper-" + identity;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD reason = GetLastError();
    if (!mutex) {
        // Another user's Vesper of this folder made it and lets nobody
        // else open it: it runs all the same.
        if (reason == ERROR_ACCESS_DENIED)
            return Result::HeldElsewhere;
        error = "cannot create the mutex " + name + " (error " + std::to_string(reason) + ")";
        return Result::Failed;
    }
    if (reason == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Result::HeldElsewhere;
    }
    handle_ = std::make_unique<Handle>();
    handle_->mutex = mutex;
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (handle_) {
        CloseHandle(handle_->mutex);
        handle_.reset();
    }
}

bool InstanceLock::IsHeld() const
{
    return handle_ != nullptr;
}

}  // namespace platform
