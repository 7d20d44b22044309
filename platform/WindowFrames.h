#pragma once

namespace platform {

// Whether something other than the program draws the frames of its windows
// (the title bar with its buttons): the window manager under X11 and on
// Windows; under Wayland the compositor, where it offers to, or Qt's own
// frame, unless Qt was told to leave it out. Where nobody does, the program
// draws a title bar of its own.
bool windowFramesProvided();

// Whether a window manager runs that can keep a minimised window out of
// sight (in its taskbar): under X11 one that has announced itself; a window
// mapped without one is simply on the screen. Elsewhere there always is.
// And whether it has taken the window (its native id) into its care;
// one mapped in the moment a window manager comes up may be passed over.
#ifdef _WIN32
inline bool windowManagerRunning()
{
    return true;
}
inline bool windowManaged(unsigned long long)
{
    return true;
}
#else
bool windowManagerRunning();
bool windowManaged(unsigned long long nativeWindow);
#endif

}  // namespace platform
