#pragma once

#include <memory>
#include <string>

namespace platform {

// Held by the one running Vesper of an installed folder and user for as
// long as it runs, and let go by the system when it ends, however it ends.
// Keyed on the folder and the user alone: no environment variable takes
// part, and another user can neither take it nor keep it from being taken.
class InstanceLock {
public:
    enum class Result {
        Acquired,      // this process is the one
        HeldElsewhere, // another process of this folder holds it
        Failed,        // the system could not tell; the reason is in error
    };

    explicit InstanceLock(std::string folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result TryAcquire(std::string& error);
    void Release();
    bool IsHeld() const;

private:
    struct Handle;
    std::string folder_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace platform
