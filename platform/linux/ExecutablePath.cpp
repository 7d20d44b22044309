#include "platform/ExecutablePath.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace platform {

std::string executablePath()
{
    // /proc/self/exe resolves links, so the folder found is the real one the
    // data files were installed into.
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

char pathSeparator()
{
    return '/';
}

}  // namespace platform
