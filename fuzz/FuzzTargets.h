#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One entry point per kind of untrusted text the program reads. Each returns
// the empty text when every property it checks held, else what went wrong;
// the libFuzzer drivers abort on that, the regression tests report it.
// Crashes, hangs and sanitizer reports are found by running them at all.
namespace fuzz {

// The input is a settings file plus a section, key and value to write into it.
std::string settingsFile(const std::uint8_t* data, std::size_t size);
// Number texts in each radix, and a 32-bit value written and read back.
std::string numbers(const std::uint8_t* data, std::size_t size);
// Numeric date and time texts, and a date formatted with a fuzzed format.
std::string dates(const std::uint8_t* data, std::size_t size);
// English date and time phrases on one of a few fixed days.
std::string phrases(const std::uint8_t* data, std::size_t size);
// Precise moments and spans formatted with fuzzed formats.
std::string timeFormats(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
