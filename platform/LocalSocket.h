#pragma once

// The stream between a later start and the running instance, and the
// server that takes it, with the calls of Qt's local sockets that the
// program makes. On Linux they sit on a plain Unix socket, so that a
// process which only ever talks to itself does not load a network library;
// on Windows Qt's named pipes serve.
#ifdef _WIN32
#include <QLocalServer>
#include <QLocalSocket>

namespace platform {
using LocalServer = QLocalServer;
using LocalSocket = QLocalSocket;
}  // namespace platform
#else
#include "platform/linux/UnixLocalSocket.h"
#endif
