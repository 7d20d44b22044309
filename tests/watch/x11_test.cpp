#include "platform/linux/DesktopIdleMonitors.h"
#include "platform/linux/ProcProcessList.h"

#include "power/DbusMockFixture.h"
#include "watch/ChildProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

// A private X server (Xvfb) on a display number nobody uses, with DISPLAY
// pointing at it and WAYLAND_DISPLAY out of the way while the test runs.
class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
        // Xvfb takes the first free display number itself and says which;
        // without -noreset it would start afresh, refusing connections for
        // a moment, each time its last client leaves.
        server_ = std::make_unique<QProcess>();
        server_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        server_->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                              QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("320x240x24")});
        ASSERT_TRUE(server_->waitForStarted(5000));
        ASSERT_TRUE(testing_support::waitUntil([&] {
            server_->waitForReadyRead(50);
            return server_->canReadLine() || server_->state() == QProcess::NotRunning;
        }));
        ASSERT_TRUE(server_->canReadLine()) << "Xvfb named no display: " << server_->readAllStandardError().toStdString();
        display_ = QStringLiteral(":") + QString::fromLatin1(server_->readLine()).trimmed();

        savedDisplay_ = qgetenv("DISPLAY");
        savedWayland_ = qgetenv("WAYLAND_DISPLAY");
        qputenv("DISPLAY", display_.toUtf8());
        qunsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(testing_support::waitUntil([&] {
            if (server_->state() == QProcess::NotRunning)
                return true;
            xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
            const bool up = !xcb_connection_has_error(probe);
            xcb_disconnect(probe);
            return up;
        }));
        ASSERT_NE(server_->state(), QProcess::NotRunning) << "Xvfb ended";
    }

    void TearDown() override
    {
        restore("DISPLAY", savedDisplay_);
        restore("WAYLAND_DISPLAY", savedWayland_);
        if (server_) {
            server_->kill();
            server_->waitForFinished(5000);
        }
    }

    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // Moves the pointer as a user would, through the server's input.
    void moveMouse(int x, int y)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
        ASSERT_TRUE(xdotool.waitForFinished(5000)) << "xdotool (Debian package xdotool) did not run";
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    QString display_;

private:
    std::unique_ptr<QProcess> server_;
    QByteArray savedDisplay_;
    QByteArray savedWayland_;
};

TEST_F(X11Test, TheScreenSaverExtensionTellsTheTimeWithoutInput)
{
    platform::X11IdleMonitor monitor;
    ASSERT_TRUE(monitor.available());
    EXPECT_EQ(monitor.sourceName(), "X11");

    // The first look comes at once; the next when the time without input
    // could have reached the threshold, by the monitor's own timer.
    std::vector<std::int64_t> events;
    ASSERT_TRUE(monitor.watch(300, [&](std::int64_t idleMs) { events.push_back(idleMs); },
                              [&] { events.push_back(-1); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 5000));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_GE(events[0], 300);

    moveMouse(123, 77);
    monitor.pollNow();  // rather than a second later
    EXPECT_EQ(events, (std::vector<std::int64_t>{events[0], -1}));
    monitor.stop();
}

// In a Wayland session X11 sees only the input that goes to X11 programs:
// it would call a user idle who types into every other window.
TEST_F(X11Test, NotTrustedInAWaylandSession)
{
    qputenv("WAYLAND_DISPLAY", "wayland-vesper-test-none");
    platform::X11IdleMonitor monitor;
    EXPECT_FALSE(monitor.available());
    EXPECT_FALSE(monitor.watch(1, [](std::int64_t) {}, [] {}));
    platform::ProcProcessList list;
    EXPECT_FALSE(list.knowsTitles());
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// Plays the window manager: one window of the child program, listed on the
// root window with its process id and title.
TEST_F(X11Test, TheWindowManagersListGivesTitles)
{
    testing_support::ChildProgram child;
    const qint64 pid = child.start();
    ASSERT_GT(pid, 0);

    platform::ProcProcessList list;
    EXPECT_FALSE(list.knowsTitles());  // no window manager keeps a list yet

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const std::uint32_t windowPid = static_cast<std::uint32_t>(pid);
    const std::string title = "下载 – 42%";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &windowPid);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, screen->root, atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));  // a round trip: all of it is in

    EXPECT_TRUE(list.knowsTitles());
    bool seen = false;
    for (const platform::ProcessInfo& info : list.running()) {
        if (info.pid == pid) {
            seen = true;
            EXPECT_EQ(info.title, title);
        } else {
            EXPECT_EQ(info.title, "") << info.name;
        }
    }
    EXPECT_TRUE(seen);

    // A program of an older toolkit sets only WM_NAME, in Latin-1.
    xcb_delete_property(x, window, atom(x, "_NET_WM_NAME"));
    const std::string latin1 = "xclock \xe9t\xe9";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(latin1.size()), latin1.data());
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    seen = false;
    for (const platform::ProcessInfo& info : list.running()) {
        if (info.pid == pid) {
            seen = true;
            EXPECT_EQ(info.title, "xclock été");
        }
    }
    EXPECT_TRUE(seen);

    // One in a Chinese locale, in COMPOUND_TEXT.
    const std::string compound = "\x1b$)A\xcf\xc2\xd4\xd8 42%";
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, atom(x, "COMPOUND_TEXT"), 8,
                        static_cast<std::uint32_t>(compound.size()), compound.data());
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    seen = false;
    for (const platform::ProcessInfo& info : list.running()) {
        if (info.pid == pid) {
            seen = true;
            EXPECT_EQ(info.title, "下载 42%");
        }
    }
    EXPECT_TRUE(seen);
    xcb_disconnect(x);
}

}  // namespace
