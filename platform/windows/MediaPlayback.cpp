#include "platform/MediaPlayback.h"

namespace platform {

namespace {

// Windows tells of playing media through its media session manager, which
// is reached only through WinRT; this build has no WinRT, so it says so
// rather than guess from the sound.
class WindowsMediaPlayback final : public MediaPlayback {
public:
    std::string unavailable() override
    {
        return "这个版本的 Vesper 在 Windows 上无法读取媒体播放状态，无法在播放结束后执行。";
    }
    void start() override {}
    void stop() override {}
    std::optional<bool> anyPlaying() override { return std::nullopt; }
};

}  // namespace

MediaPlayback& systemMediaPlayback()
{
    static WindowsMediaPlayback playback;
    return playback;
}

}  // namespace platform
