/*
 * Carries termination signals from the asynchronous handler into Qt's event loop, so that the
 * callback given to watchTermination runs as ordinary code. OnSignal writes to one end of
 * signalPair; a socket notifier on the other end drains it and calls back. outliveTerminal is
 * independent of this and keeps SIGHUP and SIGPIPE from ending the process.
 */
#include "platform/TerminationSignal.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The signal handler may only write: one byte into a socket pair, read on
// the user-interface thread.
int signalPair[2] = {-1, -1};

void OnSignal(int)
{
    // write may change errno, which the interrupted code could be about to test.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPair[0], &byte, 1);
    errno = saved;
}

void Dropped(int) {}

}  // namespace

void outliveTerminal()
{
    struct sigaction action {};
    action.sa_handler = &Dropped;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGHUP, SIGPIPE})
        sigaction(signal, &action, nullptr);
}

void watchTermination(QObject* context, std::function<void()> onTerminate)
{
    if (signalPair[0] < 0) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPair) != 0)
            return;
    }
    auto* notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier, onTerminate = std::move(onTerminate)] {
        char bytes[16];
        // Reading until the non-blocking socket is empty folds several queued signals into one
        // callback.
        while (read(signalPair[1], bytes, sizeof bytes) > 0) {
        }
        (void)notifier;
        onTerminate();
    });
    // Installed after the pair exists, so OnSignal has a real descriptor to write to.
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

}  // namespace platform
