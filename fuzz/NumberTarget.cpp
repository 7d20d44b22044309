/*
 * Checks the settings number routines in two ways for the common radixes and one fuzzed radix. A
 * 32-bit value must come back unchanged after formatting and parsing, and arbitrary text must
 * parse to the same number as a local model of a 32-bit strtoul.
 */
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "storage/Ini.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

namespace {

// What strtoul gives on a system whose long has 32 bits, built on the C
// library's own 64-bit strtoull: an overflow saturates whatever the sign,
// and a negative number wraps.
std::int32_t strtoul32(const std::string& text, int radix)
{
    // Any other radix is read as decimal, and CIni::ParseNumber is held to the same rule.
    const int base = (radix == 2 || radix == 8 || radix == 16) ? radix : 10;
    const std::string c = asCString(text);
    std::size_t i = 0;
    // Skips the blanks strtoull itself skips, so the sign is looked for in the right place.
    while (i < c.size() && (c[i] == ' ' || (c[i] >= '\t' && c[i] <= '\r')))
        ++i;
    const bool negative = i < c.size() && c[i] == '-';
    errno = 0;
    const unsigned long long parsed = std::strtoull(c.c_str(), nullptr, base);
    if (errno == ERANGE)
        return -1;
    // strtoull has already wrapped a negative number in 64 bits; negating it again gives the size
    // to test against 32 bits. For "-5" that is 5, which is then wrapped to 0xFFFFFFFB, or -5.
    const unsigned long long magnitude = negative ? 0ull - parsed : parsed;
    if (magnitude > 0xFFFFFFFFull)
        return -1;
    auto value = static_cast<std::uint32_t>(magnitude);
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string numbers(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(input.u64()));
    // Signed on purpose of range: -128 to 127 includes zero and negative radixes.
    const int oddRadix = static_cast<std::int8_t>(input.byte());
    const std::string text = input.rest();

    for (const int radix : {2, 8, 10, 16, oddRadix}) {
        const std::string formatted = CIni::FormatNumber(value, radix);
        if (formatted.empty() || formatted.size() > 64)
            return "no usable text for " + std::to_string(value) + " in radix " + std::to_string(radix);
        if (CIni::ParseNumber(formatted, radix) != value)
            return std::to_string(value) + " in radix " + std::to_string(radix) + " is written as " + formatted
                + " and read back as another number";
        const int parsed = CIni::ParseNumber(text, radix);
        if (parsed != strtoul32(text, radix))
            return "the text " + text + " reads in radix " + std::to_string(radix) + " as " + std::to_string(parsed)
                + ", strtoul gives " + std::to_string(strtoul32(text, radix));
    }
    return {};
}

}  // namespace fuzz
