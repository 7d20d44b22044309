// Window titles of older programs, as X11 keeps them: COMPOUND_TEXT in any
// of its character sets, and Latin-1.
#include "platform/linux/CompoundText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CompoundTextTest, ReadsEveryCharacterSetAsUtf8)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
    };
    // The two halves differ in the high bit: 下 is CF C2 on the right and 4F 42 on the left. The
    // extended segment's length is two base-128 digits with that bit set: 80 8B means 0 * 128 +
    // 11, covering "big5-0", the 02 that ends the name and four bytes of text. An unknown set
    // yields one U+FFFD for each of its bytes.
    const Case cases[] = {
        {"ASCII alone", "xterm", "xterm"},
        {"Latin-1 in the right half", "caf\xe9", "café"},
        {"GB 2312 in the right half", "\x1b$)A\xcf\xc2\xd4\xd8 42%", "下载 42%"},
        {"GB 2312 in the left half, back to ASCII", "\x1b$(A\x4f\x42\x54\x58\x1b(B - emacs", "下载 - emacs"},
        {"JIS X 0208", "\x1b$)B\xa4\xb3\xa4\xf3", "こん"},
        {"KS C 5601", "\x1b$)C\xc7\xd1", "한"},
        {"Cyrillic", "\x1b-L\xbf\xe0\xd8", "При"},
        {"an extended segment in Big5", std::string("\x1b%/1\x80\x8b" "big5-0\x02\xa4\xa4\xa4\xe5"), "中文"},
        {"UTF-8 between its escapes", "\x1b%G\xe4\xb8\xad\x1b%@ ok", "中 ok"},
        {"a set it does not know is marked, not dropped", "a\x1b$)Z\xa1\xa1z", "a\xef\xbf\xbd\xef\xbf\xbdz"},
        {"a cut-off escape ends the title", "abc\x1b$", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::compoundTextToUtf8(c.bytes.data(), c.bytes.size()), c.utf8) << c.what;
    // Three bytes in, five out: each E9 becomes two bytes.
    EXPECT_EQ(platform::latin1ToUtf8("\xe9t\xe9", 3), "été");
}

}  // namespace
