/*
 * Feeds fuzzed text to the numeric date parser under three flag values and checks both outcomes. A
 * failed read must mark the value invalid without moving it; a successful one must survive being
 * written out and read again.
 */
#include "fuzz/FixedClock.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "timevalue/OleDateTime.h"

#include <string>

namespace fuzz {

std::string dates(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    // The byte is taken modulo the six fixed days, so 10 picks index 4, the last day of 9999. The
    // clock must outlive the parsing below.
    const ScopedFixedClock clock(fixedDay(input.byte()));
    const std::string format = input.text();
    const std::string text = input.rest();

    for (const unsigned long flags : {0ul, 1ul, 2ul}) {
        COleDateTime value(2000, 1, 1, 0, 0, 0);
        const double previous = value.m_dt();
        const bool parsed = value.ParseDateTime(text.c_str(), flags);
        (void)value.Format(format.c_str());
        if (!parsed) {
            if (value.GetStatus() != COleDateTime::invalid || value.m_dt() != previous)
                return "an unreadable text left the value valid or moved it";
            continue;
        }
        if (value.GetStatus() != COleDateTime::valid)
            return "a text that was read left the value not valid";
        // What was read, written out in full, must read back as itself.
        const std::string full = value.Format("%Y-%m-%d %H:%M:%S");
        COleDateTime again;
        // Read back with the default flags, whichever flags read the first text.
        if (!again.ParseDateTime(full.c_str()) || again != value)
            return "read " + text + " as " + full + ", which does not read back as the same moment";
    }
    return {};
}

}  // namespace fuzz
