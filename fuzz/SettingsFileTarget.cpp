/*
 * Writes one fuzzed entry into a fuzzed settings file through CIni and checks the effects. The
 * input is split into options, section, key, value and file content; a set of names is read before
 * the write and again after it. A refused write must leave the file's bytes alone, while a stored
 * one must read back, leave other entries as they were, and change nothing when repeated. The runs
 * in a process share one scratch folder, and each starts by overwriting the file there.
 */
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "storage/Ini.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fuzz {

namespace {

// The file lives in memory when it can: every write is flushed to disk and
// renamed into place, and a real disk would make each run a hundred times
// slower.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vesper-fuzz-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and it holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder_ = pattern;
    }
    ~ScratchFolder()
    {
        // rmdir removes only an empty folder, so the settings file, its lock and its temporary
        // file have to go first.
        for (const char* name : {"/config.ini", "/config.ini.lock", "/.config.ini.tmp"})
            ::unlink((folder_ + name).c_str());
        ::rmdir(folder_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path() const { return folder_ + "/config.ini"; }

private:
    std::string folder_;
};

const ScratchFolder& scratch()
{
    // Created on the first call and kept for later runs; the destructor removes it at normal
    // program exit.
    static const ScratchFolder folder;
    return folder;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // fclose is checked too, because buffered bytes may fail to reach the file only at that point.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads the same as an empty one.
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

std::string trimmedBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

bool sameNameAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded; other bytes, such as those of UTF-8 letters, must match exactly.
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

using Name = std::pair<std::string, std::string>;

// Section and key names to probe before and after the write: the ones the
// program uses, and a rough reading of those in the file itself. The
// rough reading need not agree with the real one; any name will do as long
// as it is read the same way before and after.
std::vector<Name> probes(const std::string& file)
{
    std::vector<Name> names = {
        {"Global", "TABSel"}, {"Global", "CountdownTimeM"}, {"Global", "DateFormat"},
        {"Daily", "Type"},    {"Weekly", "W1"},             {"Yearly", "date"},
    };
    std::string section;
    std::size_t pos = 0;
    // Six names are fixed, so the file adds at most 18. The cap bounds the reads done for each
    // input.
    while (pos < file.size() && names.size() < 24) {
        // Either character ends a line, so "\r\n" gives an extra empty line, which matches neither
        // branch below.
        std::size_t end = file.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = file.size();
        const std::string line = trimmedBlanks(file.substr(pos, end - pos));
        pos = end + 1;
        if (!line.empty() && line[0] == '[') {
            // For "[Daily]" the bracket is at 6, so 5 characters are taken. Without a closing
            // bracket the count is huge and substr stops at the end of the line.
            section = trimmedBlanks(asCString(line.substr(1, line.find(']') - 1)));
        } else if (const std::size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
            names.emplace_back(section, trimmedBlanks(asCString(line.substr(0, eq))));
        }
    }
    return names;
}

// Passed as the default for reads, so that a missing key can be told from one with an empty value.
const char* const kAbsent = "\x01(absent)";

}  // namespace

std::string settingsFile(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    // Bit 0 picks radix 16 over 10 for the probe reads, bit 1 writes a number instead of text, and
    // the high four bits are the radix of that number. 0xA2 writes a number in radix 10.
    const std::uint8_t options = input.byte();
    // CIni receives C strings, so the texts are cut at the first NUL here too; otherwise the
    // comparisons below would use bytes it never got.
    const std::string section = asCString(input.text());
    const std::string key = asCString(input.text());
    const std::string value = asCString(input.text());
    const std::string file = input.rest();

    const std::string path = scratch().path();
    writeFile(path, file);

    CIni ini;
    ini.SetPath(path);
    const std::vector<Name> names = probes(file);
    // Filled in the order of names, so before[i] belongs to names[i] in the check after the write.
    std::vector<std::string> before;
    for (const Name& name : names) {
        before.push_back(ini.ReadText(name.first.c_str(), name.second.c_str(), kAbsent));
        (void)ini.ReadNumber(name.first.c_str(), name.second.c_str(), -7, (options & 1) ? 16 : 10);
    }

    // The number comes from the length of value, at most 255 bytes, and so lies between -128 and
    // 127: three bytes give -125.
    const bool stored = (options & 2) ? ini.WriteNumber(section.c_str(), key.c_str(), static_cast<int>(value.size()) - 128, options >> 4)
                                      : ini.WriteText(section.c_str(), key.c_str(), value.c_str());
    const std::string written = (options & 2) ? CIni::FormatNumber(static_cast<int>(value.size()) - 128, options >> 4) : value;
    const std::string after = readFile(path);

    if (!stored) {
        if (after != file)
            return "a refused write changed the file: " + ini.LastError();
        return {};
    }
    if (ini.LastWriteFailed())
        return "a stored write reports a failure";

    const std::string readBack = ini.ReadText(section.c_str(), key.c_str(), kAbsent);
    // Blanks and tabs around the value are not expected to survive, so the trimmed text is
    // compared.
    if (readBack != trimmedBlanks(written))
        return "wrote [" + section + "] " + key + "=" + written + " but read back " + readBack;
    // The default 12345 lies outside the range written, so a missing key cannot pass for the right
    // number.
    if ((options & 2) && ini.ReadNumber(section.c_str(), key.c_str(), 12345, options >> 4) != static_cast<int>(value.size()) - 128)
        return "a number written to the file reads back as another";

    const std::string sectionName = trimmedBlanks(section);
    const std::string keyName = trimmedBlanks(key);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Name& name = names[i];
        // The entry just written is meant to change. Names are compared trimmed and without regard
        // to ASCII case, so that another spelling of it is not reported as a damaged neighbour.
        if (sameNameAscii(trimmedBlanks(name.first), sectionName) && sameNameAscii(trimmedBlanks(name.second), keyName))
            continue;
        const std::string now = ini.ReadText(name.first.c_str(), name.second.c_str(), kAbsent);
        if (now != before[i])
            return "writing [" + section + "] " + key + " changed [" + name.first + "] " + name.second + " from " + before[i]
                + " to " + now;
    }

    // A second write of the same value must leave the file as it is.
    const bool again = ini.WriteText(section.c_str(), key.c_str(), written.c_str());
    if (!again || readFile(path) != after)
        return "writing the same value again changed the file";
    return {};
}

}  // namespace fuzz
