#include "platform/NetworkTraffic.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// GetIfTable2 came with Vista.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0600
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#endif
#include <winsock2.h>
#include <ws2ipdef.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>

namespace platform {

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// Each adapter appears several times in the table (filters of one
// driver stacked on another); the hardware interfaces alone are counted,
// so that a byte is not counted twice. One named by the user counts as
// named, whichever it is.
class WindowsNetworkTraffic final : public NetworkTraffic {
public:
    std::optional<std::uint64_t> bytes(const std::string& interfaceName) override
    {
        MIB_IF_TABLE2* table = nullptr;
        if (GetIfTable2(&table) != NO_ERROR || !table)
            return std::nullopt;
        std::uint64_t sum = 0;
        bool found = false;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& row = table->Table[i];
            if (interfaceName.empty()) {
                if (row.Type == IF_TYPE_SOFTWARE_LOOPBACK || !row.InterfaceAndOperStatusFlags.HardwareInterface)
                    continue;
            } else if (utf8(row.Alias) != interfaceName && utf8(row.Description) != interfaceName) {
                continue;
            }
            sum += row.InOctets + row.OutOctets;
            found = true;
        }
        FreeMibTable(table);
        if (!found && !interfaceName.empty())
            return std::nullopt;
        return sum;
    }
};

}  // namespace

NetworkTraffic& systemNetworkTraffic()
{
    static WindowsNetworkTraffic traffic;
    return traffic;
}

}  // namespace platform
