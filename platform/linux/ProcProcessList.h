#pragma once

#include "platform/ProcessList.h"

#include <sys/types.h>

#include <map>

namespace platform {

// Reads /proc; window titles come from the X11 window manager's list of
// client windows where there is one (Wayland tells no client about the
// windows of others).
class ProcProcessList final : public ProcessList {
public:
    ProcProcessList();
    // `ownUid` is whose processes count; tests pretend to be someone else.
    explicit ProcProcessList(uid_t ownUid);

    std::vector<ProcessInfo> running() override;
    std::vector<std::int64_t> pidsNamed(const std::string& name) override;
    bool knowsTitles() override;
    // The kernel's name, unless that was cut short and the program file
    // tells the whole of it.
    std::string nameOf(std::int64_t pid) override;

private:
    struct Entry {
        std::int64_t pid;
        std::string name;
        std::string comm;
        std::string exe;
    };
    std::vector<Entry> entries() const;

    uid_t ownUid_;
};

// Process id to window title, from the X11 display in DISPLAY; empty when
// there is none, or no window manager keeps the list.
std::map<std::int64_t, std::string> x11WindowTitles(bool* listKept = nullptr);

}  // namespace platform
