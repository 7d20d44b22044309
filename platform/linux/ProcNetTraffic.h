#pragma once

#include "platform/NetworkTraffic.h"

namespace platform {

// /proc/net/dev: one line per interface, received bytes first, sent bytes
// ninth.
class ProcNetTraffic final : public NetworkTraffic {
public:
    explicit ProcNetTraffic(std::string path = "/proc/net/dev") : path_(std::move(path)) {}
    std::optional<std::uint64_t> bytes(const std::string& interfaceName) override;

    static std::optional<std::uint64_t> parse(const std::string& text, const std::string& interfaceName);

private:
    std::string path_;
};

}  // namespace platform
