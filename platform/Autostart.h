#pragma once

#include <string>

namespace platform {

// Whether this installed copy of Vesper starts by itself when the user logs
// in, as the desktop itself records it: what the user changed through the
// desktop's own settings is what is read back.
class Autostart {
public:
    virtual ~Autostart() = default;

    // True only when the desktop will really start this executable.
    virtual bool isEnabled() const = 0;

    // Writes or removes the desktop's entry. False, with a one-line reason
    // in error, when that could not be done; the entry is then unchanged.
    virtual bool setEnabled(bool enabled, std::string& error) = 0;
};

// The entry for the running executable, started with --login.
Autostart& systemAutostart();

}  // namespace platform
