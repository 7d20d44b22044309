#include "platform/linux/ProcProcessList.h"

#include "platform/linux/CompoundText.h"

#include "platform/linux/ProcFiles.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#ifdef VESPER_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace platform {

namespace {

// The kernel keeps 15 bytes of a name.
constexpr std::size_t CommLength = 15;

// A name of 15 bytes may have been cut, so the program file replaces it only if it is longer and
// begins with the same bytes: "gnome-terminal-" becomes "gnome-terminal-server". A script whose
// file is "python3" keeps its own name, since the beginnings differ.
std::string shownName(const std::string& comm, const std::string& exe)
{
    if (comm.size() >= CommLength && exe.size() > comm.size() && exe.compare(0, comm.size(), comm) == 0)
        return exe;
    return comm;
}

}  // namespace

ProcProcessList::ProcProcessList() : ProcProcessList(::getuid()) {}

ProcProcessList::ProcProcessList(uid_t ownUid) : ownUid_(ownUid) {}

std::string ProcProcessList::nameOf(std::int64_t pid)
{
    const std::optional<proc::Status> status = proc::readStatus(pid);
    // An empty name covers a process that is gone, a zombie and one of another user alike; the
    // caller cannot tell which it was.
    if (!status || status->zombie || status->uid != ownUid_)
        return {};
    return shownName(status->comm, proc::exeName(pid));
}

std::vector<ProcProcessList::Entry> ProcProcessList::entries() const
{
    std::vector<Entry> found;
    const qint64 self = ::getpid();
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : names) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        // /proc also holds folders such as "sys" and "net", which do not parse as numbers. This
        // program's own process is left out too, so it is neither listed nor matched by name.
        if (!isNumber || pid <= 0 || pid == self)
            continue;
        const std::optional<proc::Status> status = proc::readStatus(pid);
        // The command line is checked last, so that file is opened only for live processes of the
        // right user.
        if (!status || status->zombie || status->uid != ownUid_ || !proc::hasCommandLine(pid))
            continue;
        // Name, comm and exe are kept side by side because pidsNamed matches against each of them.
        Entry e{pid, {}, status->comm, proc::exeName(pid)};
        e.name = shownName(e.comm, e.exe);
        found.push_back(std::move(e));
    }
    return found;
}

std::vector<ProcessInfo> ProcProcessList::running()
{
    // Asked once for the whole list, since each call opens its own connection to the display.
    const std::map<std::int64_t, std::string> titles = x11WindowTitles();
    std::vector<ProcessInfo> list;
    for (Entry& e : entries()) {
        ProcessInfo info;
        info.pid = e.pid;
        info.name = std::move(e.name);
        const auto title = titles.find(e.pid);
        if (title != titles.end())
            info.title = title->second;
        list.push_back(std::move(info));
    }
    // Processes of the same name are ordered by id, so their order does not depend on the scan.
    std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) {
        return a.name != b.name ? a.name < b.name : a.pid < b.pid;
    });
    return list;
}

std::vector<std::int64_t> ProcProcessList::pidsNamed(const std::string& name)
{
    std::vector<std::int64_t> pids;
    // exeName gives an empty string where the link cannot be read, so an empty name would match
    // each such process.
    if (name.empty())
        return pids;
    for (const Entry& e : entries()) {
        // A script shows its own name in the kernel's; its program file is
        // the interpreter. Either may be what the user means.
        if (e.name == name || e.comm == name || e.exe == name)
            pids.push_back(e.pid);
    }
    // The folder listing sorts ids as text, with 1000 before 999; here they are put in numeric
    // order.
    std::sort(pids.begin(), pids.end());
    return pids;
}

bool ProcProcessList::knowsTitles()
{
    // An empty map alone would be ambiguous: a window manager may keep a list that has no windows
    // in it. The flag tells that case from having no list at all.
    bool kept = false;
    x11WindowTitles(&kept);
    return kept;
}

#ifdef VESPER_HAVE_XCB

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks only for an atom that already exists. If no client has ever created it, the
    // answer is XCB_ATOM_NONE and nothing is added to the server.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

std::string icccmTitle(const char* bytes, std::size_t length, xcb_atom_t type, xcb_atom_t utf8, xcb_atom_t compound)
{
    if (type == utf8)
        return std::string(bytes, length);
    if (type == compound)
        return compoundTextToUtf8(bytes, length);
    return latin1ToUtf8(bytes, length);
}

}  // namespace

std::map<std::int64_t, std::string> x11WindowTitles(bool* listKept)
{
    std::map<std::int64_t, std::string> titles;
    if (listKept)
        *listKept = false;
    // Under Wayland, X11 shows only the few programs that run through
    // XWayland: better no titles than a misleading few.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display || (wayland && *wayland))
        return titles;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return titles;
    }
    const xcb_atom_t clientList = atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = atom(connection, "_NET_WM_PID");
    const xcb_atom_t wmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t compound = atom(connection, "COMPOUND_TEXT");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen && clientList != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 16384),
            nullptr);
        if (list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
            if (listKept)
                *listKept = true;
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            const int count = xcb_get_property_value_length(list) / 4;
            // All questions first, then the answers: one round trip in all.
            std::vector<xcb_get_property_cookie_t> pidCookies, nameCookies, oldNameCookies;
            for (int i = 0; i < count; ++i) {
                pidCookies.push_back(xcb_get_property(connection, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1));
                nameCookies.push_back(xcb_get_property(connection, 0, windows[i], wmName, utf8, 0, 1024));
                // Older toolkits (xclock, xeyes) set only the ICCCM title.
                oldNameCookies.push_back(
                    xcb_get_property(connection, 0, windows[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
            }
            for (int i = 0; i < count; ++i) {
                xcb_get_property_reply_t* pid = xcb_get_property_reply(connection, pidCookies[i], nullptr);
                xcb_get_property_reply_t* name = xcb_get_property_reply(connection, nameCookies[i], nullptr);
                xcb_get_property_reply_t* oldName = xcb_get_property_reply(connection, oldNameCookies[i], nullptr);
                std::string title;
                if (name && name->type == utf8 && xcb_get_property_value_length(name) > 0)
                    title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                                 static_cast<std::size_t>(xcb_get_property_value_length(name)));
                else if (oldName && oldName->format == 8 && xcb_get_property_value_length(oldName) > 0)
                    title = icccmTitle(static_cast<const char*>(xcb_get_property_value(oldName)),
                                       static_cast<std::size_t>(xcb_get_property_value_length(oldName)),
                                       oldName->type, utf8, compound);
                if (pid && pid->format == 32 && xcb_get_property_value_length(pid) >= 4 && !title.empty()) {
                    const std::int64_t id = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid));
                    // The first window listed is the oldest: usually the main one.
                    titles.emplace(id, std::move(title));
                }
                std::free(pid);
                std::free(name);
                std::free(oldName);
            }
        }
        std::free(list);
    }
    xcb_disconnect(connection);
    return titles;
}

#else

// Built without XCB, there are no titles, and knowsTitles answers false.
std::map<std::int64_t, std::string> x11WindowTitles(bool* listKept)
{
    if (listKept)
        *listKept = false;
    return {};
}

#endif

ProcessList& systemProcessList()
{
    static ProcProcessList list;
    return list;
}

}  // namespace platform
