/*
 * Reads and writes single settings in an INI text without disturbing the rest of it. The text is
 * cut into lines that carry byte offsets and views into the original bytes, a lookup finds the
 * section and entry among them, and a write splices new text in at those offsets. Reads go through
 * ReadText, and writes end in WriteTexts, which checks its arguments before the file is touched
 * and does its editing inside the callback it hands to the file layer. The outcomes of reads and
 * writes are remembered separately, for LastError to report.
 */
#include "storage/Ini.h"

#include "storage/IniFileIo.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the same bytes, so it lives no longer than they do. Only spaces and
// tabs go; a line break at either end stays and is caught later by hasLineBreak.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Unlike tolower, this does not depend on the locale and accepts bytes above 127, which may be
// negative as a char.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every name the program uses is ASCII. Other bytes must match exactly:
// folding them would need Unicode tables, and the settings code stays free
// of libraries so that it costs nothing to load.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// One line of the file: where its text is, where its line end is, and what
// the text means. Offsets count from the start of the whole file.
struct Line {
    enum Kind { Blank, Comment, Section, Entry, Other };
    std::size_t begin = 0;
    std::size_t textEnd = 0;
    std::size_t end = 0;  // past the line end, if there is one
    Kind kind = Other;
    std::string_view name;   // section or key
    std::string_view value;  // of an entry
    std::size_t equals = 0;  // offset of '=' of an entry
};

// A leading byte order mark is skipped for parsing only. Without this it would become part of the
// first line, and a header there would not be seen as a section. Offsets still count it, so a
// rewrite keeps it.
std::size_t bodyStart(std::string_view file)
{
    return file.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// CRLF, LF and a lone CR all end a line, so that a file from any system
// reads the same.
std::vector<Line> splitLines(std::string_view file)
{
    std::vector<Line> lines;
    std::size_t pos = bodyStart(file);
    // A line end at the very end of the file starts no further line, so "a=1\n" gives one line,
    // not two.
    while (pos < file.size()) {
        Line line;
        line.begin = pos;
        while (pos < file.size() && file[pos] != '\n' && file[pos] != '\r')
            ++pos;
        line.textEnd = pos;
        if (pos < file.size()) {
            if (file[pos] == '\r' && pos + 1 < file.size() && file[pos + 1] == '\n')
                pos += 2;
            else
                pos += 1;
        }
        line.end = pos;

        // The kind is judged on the trimmed text, so an indented ";x=1" is a comment and not an
        // entry.
        const std::string_view text = trimmed(file.substr(line.begin, line.textEnd - line.begin));
        if (text.empty()) {
            line.kind = Line::Blank;
        } else if (text.front() == ';' || text.front() == '#') {
            line.kind = Line::Comment;
        } else if (text.front() == '[') {
            line.kind = Line::Section;
            const std::string_view inside = text.substr(1);
            // Text after the bracket is ignored, and a header without a closing bracket takes the
            // rest of the line as its name.
            line.name = trimmed(inside.substr(0, inside.find(']')));
        } else if (const auto eq = file.substr(line.begin, line.textEnd - line.begin).find('=');
                   eq != std::string_view::npos) {
            line.kind = Line::Entry;
            line.equals = line.begin + eq;
            // The first '=' divides the line, so "a = b=c" has the name "a" and the value "b=c".
            line.name = trimmed(file.substr(line.begin, eq));
            line.value = trimmed(file.substr(line.equals + 1, line.textEnd - line.equals - 1));
        }
        lines.push_back(line);
    }
    return lines;
}

// Where a key sits: the first section of that name counts, and within it
// the first entry of that name, as with the Windows profile functions.
struct Place {
    // Indexes into the vector of lines; -1 means not found. An entry is only ever set once its
    // section has been.
    std::ptrdiff_t section = -1;
    std::ptrdiff_t entry = -1;
    std::ptrdiff_t lastEntry = -1;  // the last entry of the section, or its header
};

Place find(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Place place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == Line::Section) {
            // The next header ends the search, even one that repeats the same name, so entries
            // under a repeated section are not found.
            if (place.section >= 0)
                break;
            if (sameName(line.name, section))
                place.section = place.lastEntry = static_cast<std::ptrdiff_t>(i);
        } else if (place.section >= 0 && line.kind == Line::Entry) {
            // Comments and blank lines do not move this, so a new key lands right after the last
            // entry and above any blank lines that part the section from the next.
            place.lastEntry = static_cast<std::ptrdiff_t>(i);
            if (place.entry < 0 && sameName(line.name, key))
                place.entry = static_cast<std::ptrdiff_t>(i);
        }
    }
    return place;
}

// Added lines take the line end of the first line that has one, so a CRLF file stays CRLF. The
// plain "\n" serves a file with no line end yet.
std::string_view lineEndOf(std::string_view file, const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        if (line.end > line.textEnd)
            return file.substr(line.textEnd, line.end - line.textEnd);
    }
    return "\n";
}

bool hasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Names the file could not give back as they were written are refused
// rather than written into a line that would read as something else.
bool writableSection(std::string_view section)
{
    // A name such as "a]b" would read back as "a".
    return !section.empty() && !hasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool writableKey(std::string_view key)
{
    return !key.empty() && !hasLineBreak(key) && key.find('=') == std::string_view::npos && key.front() != '['
        && key.front() != ';' && key.front() != '#';
}

// Returns the whole new text with one key set, in one of three ways: replace the value, add the
// key to its section, or append a new section. The result owns its bytes, so the caller may assign
// it over the string it passed in.
std::string withValue(std::string_view file, std::string_view section, std::string_view key, std::string_view value)
{
    const std::vector<Line> lines = splitLines(file);
    const std::string_view eol = lineEndOf(file, lines);
    const Place place = find(lines, section, key);
    std::string result;
    result.reserve(file.size() + section.size() + key.size() + value.size() + 8);

    if (place.entry >= 0) {
        // Keep the key as the file spells it, and its spacing around '='.
        const Line& line = lines[static_cast<std::size_t>(place.entry)];
        // Returning the text unchanged lets WriteTexts see that there is nothing to store.
        if (line.value == value)
            return std::string(file);
        std::size_t valueStart = line.equals + 1;
        while (valueStart < line.textEnd && isBlank(file[valueStart]))
            ++valueStart;
        result.append(file.substr(0, valueStart));
        result.append(value);
        result.append(file.substr(line.textEnd));
        return result;
    }

    const std::string entry = std::string(key) + "=" + std::string(value);
    if (place.section >= 0) {
        const Line& after = lines[static_cast<std::size_t>(place.lastEntry)];
        result.append(file.substr(0, after.end));
        // The section may end in a last line without a line end. "[a]\nx=1" given y=2 becomes
        // "[a]\nx=1\ny=2\n"; without this the two entries would run together.
        if (after.end == after.textEnd)
            result.append(eol);
        result.append(entry);
        result.append(eol);
        result.append(file.substr(after.end));
        return result;
    }

    result.append(file);
    // A blank line sets the new section apart unless one is there already; an empty file starts
    // directly with the header. "x=1" becomes "x=1\n\n[a]\nk=v\n".
    if (!lines.empty()) {
        const Line& last = lines.back();
        if (last.end == last.textEnd)
            result.append(eol);
        if (last.kind != Line::Blank)
            result.append(eol);
    }
    result.append("[");
    result.append(section);
    result.append("]");
    result.append(eol);
    result.append(entry);
    result.append(eol);
    return result;
}

}  // namespace

void CIni::SetPath(const char* path)
{
    if (path)
        path_ = std::string(path);
    else if (path_)
        path_->clear();
}

std::string CIni::ReadText(const char* section, const char* key, const char* defaultValue) const
{
    std::string fallback = defaultValue ? defaultValue : "";
    if (!section || !key || !path_)
        return fallback;

    const storage::inifile::ReadResult file = storage::inifile::readAll(*path_);
    // A missing file counts as a good read here and clears an earlier failure, though the caller
    // still gets the default.
    lastReadFailed_ = file.status == storage::inifile::ReadResult::Failed;
    readError_ = file.error;
    if (file.status != storage::inifile::ReadResult::Ok)
        return fallback;

    const std::vector<Line> lines = splitLines(file.bytes);
    const Place place = find(lines, trimmed(section), trimmed(key));
    // An entry that is present but empty returns an empty text, not the default.
    if (place.entry < 0)
        return fallback;
    return std::string(lines[static_cast<std::size_t>(place.entry)].value);
}

int CIni::ReadNumber(const char* section, const char* key, int defaultValue, int radix) const
{
    // With no default passed, a missing key and an empty value both come back empty and are
    // handled as one case.
    std::string text = ReadText(section, key, nullptr);
    if (text.empty())
        return defaultValue;
    if (text.size() > 64)
        text.resize(64);
    return ParseNumber(text, radix);
}

bool CIni::WriteText(const char* section, const char* key, const char* value)
{
    // Checked here because a std::string cannot be built from a null pointer; a null section is
    // left to WriteTexts.
    if (!key)
        return fail("no section or key given");
    return WriteTexts(section, {{key, value ? value : ""}});
}

bool CIni::WriteTexts(const char* section, const std::vector<std::pair<std::string, std::string>>& values)
{
    if (!path_ || path_->empty())
        return fail("no settings file has been set");
    if (!section)
        return fail("no section or key given");
    const std::string_view sectionName = trimmed(section);
    if (!writableSection(sectionName))
        return fail("a section name cannot be stored: " + std::string(section));
    // These views point into the caller's strings, which outlive the update below. All pairs are
    // checked before any is applied, so one bad key stores none of them.
    std::vector<std::pair<std::string_view, std::string_view>> edits;
    for (const auto& [key, value] : values) {
        const std::string_view keyName = trimmed(key.c_str());
        // Reads drop the blanks around a value, so storing them would only
        // let each rewrite of the same value pile up more of them.
        const std::string_view text = trimmed(value.c_str());
        if (!writableKey(keyName))
            return fail("a key name cannot be stored: " + key);
        if (hasLineBreak(text))
            return fail("a value with a line break cannot be stored in " + key);
        edits.emplace_back(keyName, text);
    }
    if (edits.empty())
        return true;
    std::string error;
    const bool stored = storage::inifile::update(
        *path_,
        [&](const std::string& current) -> std::optional<std::string> {
            std::string changed = current;
            // Each edit works on the result of the one before, so a section added for the first
            // key is found for the second, and a key given twice keeps its last value.
            for (const auto& [key, text] : edits)
                changed = withValue(changed, sectionName, key, text);
            if (changed == current)
                return std::nullopt;
            return changed;
        },
        error);
    if (!stored)
        return fail(error);
    lastWriteFailed_ = false;
    writeError_.clear();
    return true;
}

bool CIni::WriteNumber(const char* section, const char* key, int value, int radix)
{
    return WriteText(section, key, FormatNumber(value, radix).c_str());
}

std::string CIni::LastError() const
{
    // A failed write is reported ahead of a failed read, and stays until a later write is stored.
    if (lastWriteFailed_)
        return writeError_;
    if (lastReadFailed_)
        return readError_;
    return {};
}

bool CIni::CanStore(std::string& error) const
{
    if (!path_ || path_->empty()) {
        error = "no settings file has been set";
        return false;
    }
    return storage::inifile::canCreateBeside(*path_, error);
}

bool CIni::fail(std::string error)
{
    ++writeFailures_;
    // The copy has to come before the move below, which leaves the parameter without a dependable
    // value.
    lastWriteFailure_ = error;
    lastWriteFailed_ = true;
    writeError_ = std::move(error);
    return false;
}

std::string CIni::FormatNumber(int value, int radix)
{
    const auto bits = static_cast<std::uint32_t>(value);
    unsigned base = 10;
    if (radix == 2 || radix == 8 || radix == 16)
        base = static_cast<unsigned>(radix);
    else
        return std::to_string(value);

    std::string digits;
    std::uint32_t rest = bits;
    // The body runs at least once, so zero gives "0". In radix 16, -1 gives "FFFFFFFF".
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[rest % base]);
        rest /= base;
    } while (rest != 0);
    return digits;
}

int CIni::ParseNumber(const std::string& text, int radix)
{
    const unsigned base = (radix == 2 || radix == 8 || radix == 16) ? static_cast<unsigned>(radix) : 10u;
    auto digitOf = [base](char c) -> int {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        return d >= 0 && static_cast<unsigned>(d) < base ? d : -1;
    };

    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows; otherwise "0x" reads as 0 and stops at
    // the x.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')
        && digitOf(text[i + 2]) >= 0)
        i += 2;

    // The value is 32 bits wide as on the system the file format comes from,
    // so an overflow saturates the same way everywhere.
    std::uint64_t result = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int d = digitOf(text[i]);
        if (d < 0)
            break;
        // The result is at most 0xFFFFFFFF before this step, so the product and the digit fit in
        // 64 bits for every radix.
        result = result * base + static_cast<unsigned>(d);
        if (result > 0xFFFFFFFFu) {
            overflow = true;
            result = 0xFFFFFFFFu;
        }
    }
    auto value = static_cast<std::uint32_t>(result);
    // After an overflow the sign is ignored, so "4294967296" and "-4294967296" both give -1.
    // Otherwise the negation wraps: "-5" becomes 0xFFFFFFFB, which is -5 as a signed number.
    if (!overflow && negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}
