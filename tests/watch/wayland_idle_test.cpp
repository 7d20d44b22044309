/*
 * Checks the Wayland idle monitor against a small real compositor built on libwayland-server. The
 * monitor connects through the environment variables the fixture sets, and its requests are
 * handled on the compositor's thread. Commands go the other way as single bytes through a pipe,
 * which the compositor's event loop turns into idled and resumed events. The test thread reads
 * back only the requested timeout, and waits for it before sending a command. The fixture must set
 * the runtime folder before a compositor is made, and the display name before a monitor is.
 */
#include "platform/linux/DesktopIdleMonitors.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>
#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"

namespace {

// The least of a compositor: a seat and, if asked to, the idle notifier,
// in a thread of its own on a socket in a private runtime folder. The test
// has it send the notifier's events through a pipe, so that everything of
// the server happens on its own thread.
class IdleCompositor {
public:
    explicit IdleCompositor(bool offersIdleNotify)
    {
        display_ = wl_display_create();
        wl_global_create(display_, &wl_seat_interface, 1, this, bindSeat);
        if (offersIdleNotify)
            wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, bindNotifier);
        // libwayland picks a free name and creates the socket under XDG_RUNTIME_DIR, or returns
        // null on failure. The empty name kept in that case is caught by useCompositor().
        const char* name = wl_display_add_socket_auto(display_);
        socket_ = name ? name : "";
        if (pipe(commands_) == 0)
            wl_event_loop_add_fd(wl_display_get_event_loop(display_), commands_[0], WL_EVENT_READABLE, onCommand,
                                 this);
        // Started last, when the globals, the socket and the pipe are all in place, so the setup
        // needs no locking. Clients can connect even before the loop runs, since the socket is
        // already listening.
        thread_ = std::thread([this] { wl_display_run(display_); });
    }

    ~IdleCompositor()
    {
        // The loop is asked to end through the pipe like everything else, and the join makes sure
        // it has. Only then may this thread touch the display. Destroying the clients calls
        // notificationGone(), which still needs this object's members.
        send('q');
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        close(commands_[0]);
        close(commands_[1]);
    }

    std::string socket() const { return socket_; }

    // The timeout the client asked for, 0 while it has no notification.
    std::uint32_t watchedMs() const { return watchedMs_; }

    void idled() { send('i'); }
    void resumed() { send('r'); }

private:
    void send(char command) { (void)!write(commands_[1], &command, 1); }

    static int onCommand(int fd, uint32_t, void* data)
    {
        auto* self = static_cast<IdleCompositor*>(data);
        char command = 0;
        // Each readable event takes one byte; with several waiting, the loop calls again, so
        // commands are carried out in the order they were sent.
        if (read(fd, &command, 1) != 1)
            return 0;
        if (command == 'q')
            wl_display_terminate(self->display_);
        else if (self->notification_ && command == 'i')
            ext_idle_notification_v1_send_idled(self->notification_);
        else if (self->notification_ && command == 'r')
            ext_idle_notification_v1_send_resumed(self->notification_);
        return 0;
    }

    static void bindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        // The seat gets no request handlers: it is here to be bound and named in the client's
        // request for a notification.
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    static void notificationGone(wl_resource* resource)
    {
        auto* self = static_cast<IdleCompositor*>(wl_resource_get_user_data(resource));
        // A client may ask for a new notification before it destroys the old one. The comparison
        // keeps the late end of the old one from clearing the new one and its timeout.
        if (self->notification_ == resource) {
            self->notification_ = nullptr;
            self->watchedMs_ = 0;
        }
    }

    static void getNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout,
                                wl_resource*)
    {
        // Static because libwayland keeps the pointer to this table and does not copy it.
        static const struct ext_idle_notification_v1_interface notificationImpl = {destroy};
        auto* self = static_cast<IdleCompositor*>(wl_resource_get_user_data(notifier));
        wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
        wl_resource_set_implementation(notification, &notificationImpl, self, notificationGone);
        self->notification_ = notification;
        // Set after the notification is stored, so a test that sees the timeout can send a command
        // and know that it will find its target.
        self->watchedMs_ = timeout;
    }

    static void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        static const struct ext_idle_notifier_v1_interface notifierImpl = {destroy, getNotification};
        wl_resource* resource = wl_resource_create(client, &ext_idle_notifier_v1_interface,
                                                   static_cast<int>(version), id);
        // The data given to wl_global_create(), this compositor, becomes the resource's user data,
        // which is where getNotification() finds it.
        wl_resource_set_implementation(resource, &notifierImpl, data, nullptr);
    }

    wl_display* display_ = nullptr;
    std::string socket_;
    int commands_[2] = {-1, -1};
    std::thread thread_;
    wl_resource* notification_ = nullptr;  // the server thread's alone
    // Written on the server's thread and polled by the test's, hence atomic.
    std::atomic<std::uint32_t> watchedMs_{0};
};

class WaylandIdleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime_.isValid());
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedWayland_ = qgetenv("WAYLAND_DISPLAY");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    void TearDown() override
    {
        restore("XDG_RUNTIME_DIR", savedRuntime_);
        restore("WAYLAND_DISPLAY", savedWayland_);
    }

    void useCompositor(const IdleCompositor& compositor)
    {
        ASSERT_FALSE(compositor.socket().empty());
        qputenv("WAYLAND_DISPLAY", compositor.socket().c_str());
    }

    static void restore(const char* name, const QByteArray& value)
    {
        // qgetenv() gives an empty value for a variable that was not set, so empty means removing
        // it again.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    QTemporaryDir runtime_;
    QByteArray savedRuntime_;
    QByteArray savedWayland_;
};

TEST_F(WaylandIdleTest, TheCompositorCallsBackAtTheThresholdAndAtInput)
{
    IdleCompositor compositor(true);
    useCompositor(compositor);
    platform::WaylandIdleMonitor monitor;
    ASSERT_TRUE(monitor.available());
    EXPECT_EQ(monitor.sourceName(), "Wayland");

    std::vector<std::int64_t> events;
    ASSERT_TRUE(monitor.watch(90000, [&](std::int64_t idleMs) { events.push_back(idleMs); },
                              [&] { events.push_back(-1); }));
    // The request crosses to another thread. An idled command sent before it arrived would be
    // dropped, and the wait for the event would run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compositor.watchedMs() == 90000; }, 5000));
    EXPECT_TRUE(events.empty());

    compositor.idled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
    // The protocol's idled event carries no time, so the monitor reports the threshold itself.
    EXPECT_EQ(events[0], 90000);
    compositor.resumed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events[1], -1);

    // A new threshold replaces the notification; stopping drops it.
    ASSERT_TRUE(monitor.watch(30000, [](std::int64_t) {}, [] {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return compositor.watchedMs() == 30000; }, 5000));
    monitor.stop();
    // The timeout falls back to 0 once the server has seen the notification destroyed, so the
    // command that follows has nobody to go to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compositor.watchedMs() == 0; }, 5000));
    compositor.idled();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(WaylandIdleTest, ACompositorWithoutTheProtocolIsNoSource)
{
    // The socket works and a seat is offered, so it is the absent notifier, not a failed
    // connection, that makes the monitor unavailable.
    IdleCompositor compositor(false);
    useCompositor(compositor);
    platform::WaylandIdleMonitor monitor;
    EXPECT_FALSE(monitor.available());
    EXPECT_EQ(monitor.sourceName(), "");
    EXPECT_FALSE(monitor.watch(60000, [](std::int64_t) {}, [] {}));
}

}  // namespace
