#include "platform/UrlOpener.h"

namespace platform {

namespace {

bool needsQuoting(const std::string& address)
{
    for (char c : address) {
        if (c == ' ' || c == '\t' || c == '"')
            return true;
    }
    return false;
}

// A double quote cannot appear raw inside a quoted argument; in an address
// its escaped form means the same thing to a browser.
std::string quoted(const std::string& address)
{
    std::string out = "\"";
    for (char c : address) {
        if (c == '"')
            out += "%22";
        else
            out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::string browserCommandLine(const std::string& openCommand, const std::string& address)
{
    std::string line = openCommand;
    std::string::size_type cut = line.find("\"%1\"");
    if (cut == std::string::npos)
        cut = line.find("%1");
    if (cut != std::string::npos)
        line.erase(cut);
    line += ' ';
    line += needsQuoting(address) ? quoted(address) : address;
    return line;
}

}  // namespace platform
