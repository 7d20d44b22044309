/*
 * Reports at run time that this platform provides window frames.
 */
#include "platform/WindowFrames.h"

namespace platform {

bool windowFramesProvided()
{
    return true;
}

}  // namespace platform
