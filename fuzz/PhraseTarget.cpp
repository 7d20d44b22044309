/*
 * Reads fuzzed English phrases against a fixed "now", with fuzzed hour settings. A failed read
 * must leave the value invalid and unmoved, and a valid result must format to some text.
 */
#include "fuzz/FixedClock.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "timevalue/OleDateTimeEx.h"

#include <string>

namespace fuzz {

std::string phrases(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    const ScopedFixedClock clock(fixedDay(input.byte()));
    const std::uint8_t rules = input.byte();
    const std::string text = input.rest();

    for (const unsigned long flags : {0ul, 1ul, 2ul}) {
        COleDateTimeEx value;
        value.SetHourRule(rules & 3);
        // The low two bits went to the hour rule; the other six give 0 to 12. A byte of 54 means
        // rule 2 and first hour 13 % 13 = 0.
        value.SetFirstHour((rules >> 2) % 13);
        const double previous = value.m_dt();
        if (value.ParseDateTime(text.c_str(), flags)) {
            // Any moment a phrase names must be one a date value can show.
            if (value.GetStatus() == COleDateTime::valid && value.Format("%Y-%m-%d %H:%M:%S").empty())
                return "the phrase " + text + " gave a valid value with no date";
        } else if (value.GetStatus() != COleDateTime::invalid || value.m_dt() != previous) {
            return "an unreadable phrase left the value valid or moved it";
        }
    }
    return {};
}

}  // namespace fuzz
