/*
 * Decodes title bytes in one pass that keeps two current character sets, one for bytes below 0x80
 * and one for bytes from 0xa0 up. Escape sequences replace one of these sets or introduce a
 * stretch of text in a named encoding. Neighbouring pieces in the same encoding gather in a run,
 * which is converted to UTF-8 once the encoding changes or the input ends. An empty encoding name
 * is the shared signal for text that cannot be read, and ends up as replacement marks. Plain
 * Latin-1 needs no tables or iconv and is computed from the bits.
 */
#include "platform/linux/CompoundText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace platform {

namespace {

const char kReplacement[] = "\xef\xbf\xbd";

// Bytes of one encoding, converted with iconv; a byte it cannot read is
// marked and skipped.
void convert(const std::string& encoding, const std::string& bytes, std::string& out)
{
    if (bytes.empty())
        return;
    if (encoding == "UTF-8" || encoding == "ASCII") {
        out += bytes;
        return;
    }
    // One mark for each byte, so the caller decides how many marks appear by the length of the
    // run.
    if (encoding.empty()) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out += kReplacement;
        return;
    }
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    // An encoding iconv does not know gives a single mark for the whole run, not one for each
    // byte.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out += kReplacement;
        return;
    }
    // iconv takes a pointer to non-const input, hence the copy.
    std::string input = bytes;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
        // Appended before the error check, because iconv may have converted good characters before
        // it stopped at a bad one.
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        // E2BIG only means the buffer is full: in and inLeft have already moved on, so the next
        // round continues from there. Other errors leave in at the offending byte, and stepping
        // over it guarantees that the loop ends.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out += kReplacement;
            ++in;
            --inLeft;
            // Puts the converter back in its initial state, so the bad byte does not affect what
            // follows.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
}

// What a designated set is read as: its encoding, and for the sets of
// two-byte characters the EUC form, which is the set with the high bits on.
struct Set {
    std::string encoding = "ISO-8859-1";
    bool doubleByte = false;
};

// The final letters do not follow the order of the ISO 8859 parts: 'F' is part 7 but 'L' is part
// 5. An unlisted letter gives an empty name, which marks the set as unreadable.
std::string latin96(char final)
{
    switch (final) {
    case 'A': return "ISO-8859-1";
    case 'B': return "ISO-8859-2";
    case 'C': return "ISO-8859-3";
    case 'D': return "ISO-8859-4";
    case 'F': return "ISO-8859-7";
    case 'G': return "ISO-8859-6";
    case 'H': return "ISO-8859-8";
    case 'L': return "ISO-8859-5";
    case 'M': return "ISO-8859-9";
    case 'b': return "ISO-8859-15";
    default: return {};
    }
}

std::string doubleByte94(char final)
{
    switch (final) {
    case 'A': return "EUC-CN";  // GB 2312
    case 'B': return "EUC-JP";  // JIS X 0208
    case 'C': return "EUC-KR";  // KS C 5601
    default: return {};
    }
}

}  // namespace

std::string latin1ToUtf8(const char* bytes, std::size_t length)
{
    std::string title;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            title += static_cast<char>(c);
        } else {
            // Two bytes are enough up to 0xff: 0xe9 becomes 0xc3 (0xc0 | 3) and 0xa9 (0x80 |
            // 0x29).
            title += static_cast<char>(0xc0 | (c >> 6));
            title += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return title;
}

std::string compoundTextToUtf8(const char* bytes, std::size_t length)
{
    std::string out;
    Set left{"ASCII", false};   // GL, bytes 0x21..0x7e
    Set right{"ISO-8859-1", false};  // GR, bytes 0xa0..0xff
    std::string run;
    std::string runEncoding;
    const auto flush = [&] {
        convert(runEncoding, run, out);
        run.clear();
    };
    // Flushing before the encoding changes keeps the output in input order, and each run is
    // converted with the encoding it was collected under.
    const auto add = [&](const std::string& encoding, const std::string& piece) {
        if (encoding != runEncoding) {
            flush();
            runEncoding = encoding;
        }
        run += piece;
    };

    std::size_t i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b) {
            // ESC, its intermediate bytes (0x20..0x2f) and a final byte.
            std::size_t j = i + 1;
            while (j < length && static_cast<unsigned char>(bytes[j]) >= 0x20 && static_cast<unsigned char>(bytes[j]) <= 0x2f)
                ++j;
            if (j >= length)
                break;
            const std::string inter(bytes + i + 1, j - i - 1);
            const char final = bytes[j];
            // Moves past the whole sequence first, so one that matches no branch below is skipped
            // without its bytes showing up as text.
            i = j + 1;
            if (inter == "(" ) {
                left = {final == 'B' || final == 'J' ? "ASCII" : "", false};
            } else if (inter == ")") {
                right = {final == 'I' ? "JIS_X0201" : "", false};
            } else if (inter == "-") {
                right = {latin96(final), false};
            } else if (inter == "$(" || inter == "$") {
                left = {doubleByte94(final), true};
            } else if (inter == "$)") {
                right = {doubleByte94(final), true};
            } else if (inter == "%" && final == 'G') {
                // UTF-8 until ESC % @.
                const char* end = static_cast<const char*>(std::memchr(bytes + i, 0x1b, length - i));
                const std::size_t stop = end ? static_cast<std::size_t>(end - bytes) : length;
                add("UTF-8", std::string(bytes + i, stop - i));
                // Stops on the ESC itself, so the main loop reads the closing sequence. The left
                // and right sets were not touched and apply again afterwards.
                i = stop;
            } else if (inter == "%/" && i + 2 <= length) {
                // An extended segment: two bytes of length, the encoding's
                // name, STX, then the text in that encoding.
                const std::size_t size = ((static_cast<unsigned char>(bytes[i]) & 0x7f) << 7)
                                         | (static_cast<unsigned char>(bytes[i + 1]) & 0x7f);
                const std::size_t start = i + 2;
                // A length that runs past the input is cut to what is there.
                const std::size_t end = std::min(length, start + size);
                const char* stx = static_cast<const char*>(std::memchr(bytes + start, 0x02, end - start));
                if (stx) {
                    std::string name(bytes + start, static_cast<std::size_t>(stx - (bytes + start)));
                    // "big5-0", "gbk-0": the X names end in the set's number.
                    if (const auto dash = name.rfind('-'); dash != std::string::npos && dash + 2 == name.size())
                        name.erase(dash);
                    for (char& ch : name)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    add(name, std::string(stx + 1, static_cast<std::size_t>(bytes + end - (stx + 1))));
                }
                i = end;
            }
            continue;
        }
        // Tab, newline and space are read as ASCII even while a two-byte set is on the left, so
        // they never become half of a pair.
        if (c == 0x09 || c == 0x0a || c == 0x20 || (c < 0x80 && left.encoding == "ASCII")) {
            add("ASCII", std::string(1, static_cast<char>(c)));
            ++i;
        } else if (c < 0x80) {
            if (left.encoding.empty()) {
                // The "x" is never shown: with an empty encoding only the length of the piece
                // counts, here one mark.
                add("", "x");
                ++i;
            } else if (left.doubleByte && i + 1 < length) {
                // Setting the high bits gives the EUC form: with JIS X 0208 on the left, 0x24 0x22
                // becomes 0xa4 0xa2. Neither byte can then be zero, so the terminator ends the
                // string after exactly two.
                const char pair[] = {static_cast<char>(c | 0x80), static_cast<char>(bytes[i + 1] | 0x80), 0};
                add(left.encoding, pair);
                i += 2;
            } else {
                add(left.encoding, std::string(1, static_cast<char>(c)));
                ++i;
            }
        } else if (c >= 0xa0 && !right.encoding.empty()) {
            const std::size_t take = right.doubleByte ? 2 : 1;
            // These bytes already have their high bit set and go in unchanged. If a pair is cut
            // off by the end of the input, its single byte is added alone, and i then passes
            // length, which still ends the loop.
            add(right.encoding, std::string(bytes + i, std::min(take, length - i)));
            i += take;
        } else {
            // C1 controls, or a set this program does not know.
            add("", "x");
            ++i;
        }
    }
    // The last run has no change of encoding after it to trigger its conversion.
    flush();
    return out;
}

}  // namespace platform
