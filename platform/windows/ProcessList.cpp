/*
 * Answers questions about running programs from win::userProcesses(), which is called anew for
 * each question, so two answers may differ when programs start or end in between.
 */
#include "platform/ProcessList.h"

#include "platform/windows/WinProcesses.h"

#include <algorithm>

namespace platform {

namespace {

class WindowsProcessList final : public ProcessList {
public:
    std::vector<ProcessInfo> running() override
    {
        std::vector<ProcessInfo> list = win::userProcesses();
        // By name, then by pid, so that several processes of one program keep a steady order.
        std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) {
            return a.name != b.name ? a.name < b.name : a.pid < b.pid;
        });
        return list;
    }

    std::vector<std::int64_t> pidsNamed(const std::string& name) override
    {
        std::vector<std::int64_t> pids;
        if (name.empty())
            return pids;
        for (const ProcessInfo& info : win::userProcesses())
            if (win::sameProgram(name, info.name))
                pids.push_back(info.pid);
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    std::string nameOf(std::int64_t pid) override
    {
        for (const ProcessInfo& info : win::userProcesses())
            if (info.pid == pid)
                return info.name;
        // An empty name tells that the pid is not in the list.
        return {};
    }

    bool knowsTitles() override { return true; }
};

}  // namespace

ProcessList& systemProcessList()
{
    static WindowsProcessList list;
    return list;
}

}  // namespace platform
