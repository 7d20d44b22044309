#include "platform/InstanceLock.h"

#include <windows.h>

#include <functional>
#include <string>

namespace platform {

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
    // A named mutex of the session, named after the folder (case folded, as
    // the file system compares names); the system frees it with the process.
    std::string folded = folder_;
    for (char& c : folded)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string name = "Local\\vesper-" + std::to_string(std::hash<std::string>()(folded));
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    if (!mutex) {
        error = "cannot create the mutex " + name + " (error " + std::to_string(GetLastError()) + ")";
        return Result::Failed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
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
        ReleaseMutex(handle_->mutex);
        CloseHandle(handle_->mutex);
        handle_.reset();
    }
}

bool InstanceLock::IsHeld() const
{
    return handle_ != nullptr;
}

}  // namespace platform
