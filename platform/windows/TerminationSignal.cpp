#include "platform/TerminationSignal.h"

namespace platform {

void watchTermination(QObject*, std::function<void()>)
{
    // A windowed program learns of the session's end from the window
    // system (WM_QUERYENDSESSION), which Qt turns into its own
    // session-manager signals; there is no SIGTERM to catch.
}

void outliveTerminal()
{
    // A program of the window subsystem has no terminal to lose.
}

}  // namespace platform
