#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The settings file, config.ini: a profile (INI) file of [Section] lines and
// Key=Value lines, UTF-8 text. Nothing is cached: every read opens the file
// anew and every write goes to disk before the call returns, because the
// schedule pages and the schedule check talk to each other only through this
// file, and a second running copy of the program shares it.
//
// Sections and keys match without regard to the case of ASCII letters; other
// bytes match exactly. A missing file, section or key reads as the caller's
// default. A write creates the file, the section and the key as needed and
// replaces an existing value where it stands; every other line (comments,
// blank lines, order) stays byte for byte.
//
// Writes never leave a damaged file behind: the new text goes to a
// temporary file beside the old one, is flushed to disk and then renamed
// over it, and the whole read-modify-write holds a lock that other processes
// using this class respect, so two copies of the program never drop each
// other's keys.
//
// Arguments are UTF-8 texts; a null pointer stands for an absent one.
class CIni {
public:
    CIni() = default;
    virtual ~CIni() = default;

    CIni(const CIni&) = default;
    CIni& operator=(const CIni&) = default;

    // A null path keeps an empty path if one was set before, or none.
    void SetPath(const char* path);
    void SetPath(const std::string& path) { SetPath(path.c_str()); }
    const std::optional<std::string>& Path() const { return path_; }

    // The stored value, or the default (empty when absent) when the file,
    // the section or the key is missing or the file cannot be read.
    std::string ReadText(const char* section, const char* key, const char* defaultValue = nullptr) const;

    // The value converted like strtoul in radix 2, 8 or 16 (any other radix
    // means 10) on 32 bits, so "-1" reads as -1 and letters read as 0. An
    // empty or missing value gives the default.
    int ReadNumber(const char* section, const char* key, int defaultValue, int radix = 10) const;

    // False when nothing could be stored: no path, an absent section or key,
    // a name or value the file cannot hold (line breaks, '=' in a key, ']'
    // in a section), or a failure of the disk. Whatever the file held before
    // is then left as it was.
    bool WriteText(const char* section, const char* key, const char* value);

    // Radix 10 (and any radix but 2, 8 and 16) writes signed decimal; 8, 16
    // and 2 write the unsigned 32-bit value in octal, upper-case hex and
    // binary without leading zeros.
    bool WriteNumber(const char* section, const char* key, int value, int radix = 10);

    // Several keys of one section in one read-modify-write: the file then
    // holds all of them or, on any failure, none (what it held stays).
    bool WriteTexts(const char* section, const std::vector<std::pair<std::string, std::string>>& values);

    // For telling the user that settings are not being kept. A missing file
    // is not a read failure: it is the state of a fresh installation.
    bool LastReadFailed() const { return lastReadFailed_; }
    bool LastWriteFailed() const { return lastWriteFailed_; }
    // What went wrong in the latest failed read or write; empty when the
    // latest read and write both succeeded.
    std::string LastError() const;
    // Every write that failed so far, and the reason of the latest: a
    // caller that makes several writes compares the count before and after,
    // since a later write that stores fine clears LastWriteFailed.
    unsigned WriteFailures() const { return writeFailures_; }
    std::string LastWriteFailure() const { return lastWriteFailure_; }

    // Whether the file's folder takes a new file now: a read-only or full
    // folder would lose every choice made from here on. False with the
    // reason; nothing is left behind either way.
    bool CanStore(std::string& error) const;

    // The text WriteNumber stores for a value in a radix.
    static std::string FormatNumber(int value, int radix);
    // strtoul on 32 bits, restricted to radix 2, 8, 10 and 16.
    static int ParseNumber(const std::string& text, int radix);

private:
    bool fail(std::string error);

    std::optional<std::string> path_;
    mutable bool lastReadFailed_ = false;
    mutable std::string readError_;
    bool lastWriteFailed_ = false;
    std::string writeError_;
    unsigned writeFailures_ = 0;
    std::string lastWriteFailure_;
};
