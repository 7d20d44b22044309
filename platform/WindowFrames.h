#pragma once

namespace platform {

// Whether something other than the program draws the frames of its windows
// (the title bar with its buttons): the window manager under X11 and on
// Windows; under Wayland the compositor, where it offers to, or Qt's own
// frame, unless Qt was told to leave it out. Where nobody does, the program
// draws a title bar of its own.
bool windowFramesProvided();

}  // namespace platform
