#pragma once

#include <cstddef>
#include <string>

namespace platform {

// An X11 title in the ICCCM encodings, as UTF-8: STRING (Latin-1) or
// COMPOUND_TEXT, whose escape sequences switch between character sets
// (ISO 8859 halves, GB 2312, JIS X 0208, KS C 5601, and extended segments
// naming any other encoding, UTF-8 among them). Older programs that run in
// a Chinese, Japanese or Korean locale title their windows this way. What
// cannot be read becomes U+FFFD; nothing is dropped without a mark.
std::string compoundTextToUtf8(const char* bytes, std::size_t length);
std::string latin1ToUtf8(const char* bytes, std::size_t length);

}  // namespace platform
