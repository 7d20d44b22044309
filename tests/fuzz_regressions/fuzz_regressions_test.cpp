/*
 * Replays the inputs kept for each fuzz target as ordinary unit tests. One parameterized test runs
 * per target: it lists the files in that target's corpus and crashes folders, reads each as raw
 * bytes and hands them to the entry point. An empty string back means the input passed; other text
 * describes the failure. The target's name picks the folders and also labels the test.
 */
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;  // the folder of its inputs under corpus/ and crashes/
    Entry entry;
};

std::ostream& operator<<(std::ostream& out, const Target& target)
{
    return out << target.name;
}

std::vector<fs::path> keptInputs(const std::string& name)
{
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "crashes"}) {
        const fs::path folder = fs::path(VESPER_FUZZ_DIR) / kind / name;
        // Iterating a folder that does not exist would throw, so a target may have just one of the
        // two.
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    return files;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

// A fault found once stays found: the input that showed it must now pass
// every check of its entry point, as must every seed.
TEST_P(FuzzRegression, EveryKeptInputPasses)
{
    const std::vector<fs::path> files = keptInputs(GetParam().name);
    // Without this, a misspelt name or wrong root would pass by looping over nothing.
    ASSERT_FALSE(files.empty()) << "no kept inputs for " << GetParam().name;
    for (const fs::path& file : files) {
        const std::string bytes = contents(file);
        const std::string failure
            = GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        // EXPECT rather than ASSERT, so one failing input does not hide the others.
        EXPECT_EQ(failure, "") << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression,
                         ::testing::Values(Target{"settings_file", fuzz::settingsFile}, Target{"numbers", fuzz::numbers},
                                           Target{"dates", fuzz::dates}, Target{"phrases", fuzz::phrases},
                                           Target{"time_formats", fuzz::timeFormats}),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
