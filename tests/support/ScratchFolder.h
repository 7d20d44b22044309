#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace testing_support {

// An empty folder of its own for one test, removed with everything in it
// when the test ends. Plain C++, so that the tests of the parts without Qt
// build for Windows as well.
//
// Every settings write is flushed to disk, which on a real disk costs
// milliseconds; where the system offers a folder in memory (/dev/shm) the
// hundreds of writes of the settings tests run there at once. What they
// check (whole files, no lost keys) does not depend on the flush.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* prefix = "vesper-test-")
    {
        namespace fs = std::filesystem;
        std::error_code error;
        fs::path base = "/dev/shm";
#ifdef _WIN32
        base = fs::temp_directory_path(error);
#else
        if (!fs::is_directory(base, error))
            base = fs::temp_directory_path(error);
#endif
        if (error)
            return;
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = base / (prefix + std::to_string(random() % 1000000000));
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
    }

    ~ScratchFolder()
    {
        if (path_.empty())
            return;
        std::error_code ignored;
        // A file a test made read-only must not keep the folder alive.
        std::filesystem::recursive_directory_iterator entry(path_, ignored);
        for (; entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored))
            std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool isValid() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::string folder() const { return path_.u8string(); }
    // A name inside the folder, as a UTF-8 text the program's own code takes.
    std::string filePath(const std::string& name) const { return (path_ / std::filesystem::u8path(name)).u8string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
