#pragma once

#include <optional>
#include <string>

namespace platform {

// Whether any media player of the session is playing, as the desktop's
// players announce it. Followed only between start() and stop(): players
// come and go, and one that goes counts as stopped.
class MediaPlayback {
public:
    virtual ~MediaPlayback() = default;

    // Why players cannot be asked here, for the user; empty when they can.
    virtual std::string unavailable() = 0;

    virtual void start() = 0;
    virtual void stop() = 0;

    // Whether a player plays now; nothing when it cannot be told.
    virtual std::optional<bool> anyPlaying() = 0;
};

MediaPlayback& systemMediaPlayback();

}  // namespace platform
