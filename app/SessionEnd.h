#pragma once

#include <functional>

class QObject;

// The end of the user's session, or of the process on the system's word
// (SIGTERM), as opposed to the user stopping Vesper: Vesper then quits at
// once, asks nothing, and leaves an armed schedule armed for the next
// login.
namespace SessionEnd {

bool IsEnding();
// Marks the session as ending; what the watchers below call.
void Begin();
// Forgets it again (tests).
void Reset();

// Watches SIGTERM, which quits the program at once, and the session
// manager's end-of-session signals, after which closing the window asks
// nothing. `ending` is called once the session is known to end. Needs Qt's
// application object.
void Watch(QObject* context, std::function<void()> ending);

}  // namespace SessionEnd
