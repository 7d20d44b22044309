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

// Watches SIGTERM, SIGINT and SIGQUIT and the session manager's word to
// quit, which end the program at once, and its end-of-session signals,
// after which closing the window asks nothing. `ending` is called once the
// session is known to end. Needs Qt's application object.
void Watch(QObject* context, std::function<void()> ending);

// The display or the session manager going away ends the process from deep
// inside Qt or libICE with exit(), with no event loop left to tell: from
// here until EndOfRun, such an exit calls `ending` first. Called once the
// application object and the window exist, so that it runs before the
// statics made until then are destroyed, and before anything is shown.
void WatchExit(std::function<void()> ending);
// The run ended the ordinary way; an exit from now on is no session's end.
void EndOfRun();

}  // namespace SessionEnd
