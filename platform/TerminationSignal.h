#pragma once

#include <functional>

class QObject;

namespace platform {

// Calls `onTerminate` on the user-interface thread when the system asks the
// process to end (SIGTERM, as a session's end or `kill` sends it), instead
// of the process dying at once. Needs Qt's application object; `context`
// ends the watch when it goes.
void watchTermination(QObject* context, std::function<void()> onTerminate);

}  // namespace platform
