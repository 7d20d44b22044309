#include "platform/ExecutablePath.h"

#include "platform/windows/WideText.h"

#include <vector>

namespace platform {

std::string executablePath()
{
    // The wide name, grown until it fits: a folder of the user's may be
    // named in any language and be longer than MAX_PATH, and the code-page
    // name would turn what the code page lacks into question marks.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Utf8FromWide(std::wstring(buffer.data(), n));
        buffer.resize(buffer.size() * 2);
    }
}

char pathSeparator()
{
    return '\\';
}

}  // namespace platform
