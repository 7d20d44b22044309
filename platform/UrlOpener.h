#pragma once

#include <string>

namespace platform {

// Hands an address (a web address or a local file) to whatever the user's
// desktop opens such things with. Tests put a recording fake in its place.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // True when the system accepted the address; an empty address is never
    // opened.
    virtual bool open(const std::string& address) = 0;
};

// The opener of the running system.
UrlOpener& systemUrlOpener();

// Builds the command line that starts a browser from its registered open
// command: the "%1" placeholder (with its surrounding quotes, when quoted) and
// everything after it give way to a blank and the address. An address that
// holds blanks or quotes is passed quoted, so that it stays one argument and
// cannot smuggle in options of its own.
std::string browserCommandLine(const std::string& openCommand, const std::string& address);

}  // namespace platform
