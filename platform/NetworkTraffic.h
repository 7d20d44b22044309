#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Bytes received and sent since boot, counted by the system. Two readings
// tell the rate between them.
class NetworkTraffic {
public:
    virtual ~NetworkTraffic() = default;
    // In and out together, on the interface of that name, or on every
    // interface but loopback when `interfaceName` is empty. Nothing when
    // the counters cannot be read, or no interface has that name.
    virtual std::optional<std::uint64_t> bytes(const std::string& interfaceName) = 0;
};

NetworkTraffic& systemNetworkTraffic();

}  // namespace platform
