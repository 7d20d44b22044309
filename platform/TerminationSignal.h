#pragma once

#include <functional>

class QObject;

namespace platform {

// Calls `onTerminate` on the user-interface thread when the system or the
// user asks the process to end (SIGTERM, as a session's end or `kill` sends
// it; SIGINT and SIGQUIT, as a terminal's keys send them), instead of the
// process dying at once. Needs Qt's application object; `context` ends the
// watch when it goes.
void watchTermination(QObject* context, std::function<void()> onTerminate);

// A timer started from a terminal is meant to outlive it: the hang-up a
// closing terminal sends is taken and dropped, and so is SIGPIPE, which a
// message written to a pipe whose reader has gone (`vesper … | tee log` in
// a closed terminal) would otherwise die of; the write fails instead.
// Programs Vesper starts get the defaults again, as a handler does not
// survive exec.
void outliveTerminal();

}  // namespace platform
