#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace settings_test {

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void spill(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every write flushes to disk, which on a real disk costs milliseconds; in
// memory the same code runs the hundreds of writes of these tests at once.
// What they check (whole files, no lost keys) does not depend on the flush.
inline std::unique_ptr<QTemporaryDir> scratchDir()
{
    if (QDir("/dev/shm").exists()) {
        auto dir = std::make_unique<QTemporaryDir>("/dev/shm/vesper-settings-XXXXXX");
        if (dir->isValid())
            return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

}  // namespace settings_test
