#include "storage/Ini.h"

#include "IniTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using settings_test::slurp;
using settings_test::spill;

// One ini_writer child with a pipe to its standard input or from its
// standard output.
struct Writer {
    pid_t pid = -1;
    int pipe = -1;  // our end

    enum Direction { ReadItsOutput, FeedItsInput };

    Writer(std::vector<std::string> args, Direction direction)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        const int childEnd = direction == ReadItsOutput ? ends[1] : ends[0];
        pipe = direction == ReadItsOutput ? ends[0] : ends[1];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childEnd, direction == ReadItsOutput ? 1 : 0);
        args.insert(args.begin(), VESPER_INI_WRITER);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, VESPER_INI_WRITER, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(childEnd);
    }

    ~Writer()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (pipe >= 0)
            ::close(pipe);
    }

    // Reads one report byte; 0 when the child has closed its output.
    char next()
    {
        char c = 0;
        ssize_t n;
        do
            n = ::read(pipe, &c, 1);
        while (n < 0 && errno == EINTR);
        return n == 1 ? c : 0;
    }

    int exitStatus()
    {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

class SettingsProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir->isValid());
        ASSERT_EQ(::access(VESPER_INI_WRITER, X_OK), 0) << VESPER_INI_WRITER;
    }

    std::unique_ptr<QTemporaryDir> dir = settings_test::scratchDir();
    std::string path = dir->filePath("config.ini").toStdString();
};

// The file must be whole at every moment: killed in the middle of a write, a
// writer leaves either the text before that write or the text after it, with
// every other line intact.
TEST_F(SettingsProcesses, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile)
{
    std::string before = "; Vesper settings\n[Global]\n";
    for (int i = 0; i < 200; ++i)
        before += "Key" + std::to_string(i) + "=value of key " + std::to_string(i) + "\n";
    const std::string tail = "\n[Message]\nHaveBeenInsertAction=程序已添加到动作列表。\n";
    const std::string withLong = before + "Flip=" + std::string(3000, 'a') + "\n" + tail;
    const std::string withShort = before + "Flip=" + std::string(40, 'b') + "\n" + tail;
    spill(path, withLong);

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> writesBeforeKill(0, 6);
    int sawLong = 0;
    int sawShort = 0;
    for (int round = 0; round < 200; ++round) {
        {
            Writer writer({"flip", path}, Writer::ReadItsOutput);
            ASSERT_GT(writer.pid, 0);
            for (int n = writesBeforeKill(random); n > 0; --n)
                ASSERT_EQ(writer.next(), 'w') << "round " << round;
            ASSERT_EQ(::kill(writer.pid, SIGKILL), 0);
            const int status = writer.exitStatus();
            ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        }
        const std::string now = slurp(path);
        ASSERT_TRUE(now == withLong || now == withShort) << "round " << round << ", " << now.size() << " bytes";
        (now == withLong ? sawLong : sawShort)++;
    }
    // Both states turned up, so the kills did land between different writes.
    EXPECT_GT(sawLong, 0);
    EXPECT_GT(sawShort, 0);

    // What a killed writer left behind does not get in the way of the next.
    CIni ini;
    ini.SetPath(path);
    EXPECT_TRUE(ini.WriteText("Global", "Flip", "done"));
    EXPECT_EQ(ini.ReadText("Global", "Key199"), "value of key 199");
    EXPECT_EQ(ini.ReadText("Global", "Flip"), "done");
}

// Two running copies of the program share config.ini; each one's writes
// read the file afresh, so neither may lose what the other stored meanwhile.
TEST_F(SettingsProcesses, TwoWritersAtOnceLoseNoKey)
{
    spill(path, "; shared\n[Global]\nTABSel=2\n");
    constexpr int kKeys = 200;
    Writer first({"keys", path, "First", std::to_string(kKeys)}, Writer::FeedItsInput);
    Writer second({"keys", path, "Second", std::to_string(kKeys)}, Writer::FeedItsInput);
    ASSERT_GT(first.pid, 0);
    ASSERT_GT(second.pid, 0);
    // Release both only once both are running, so that their writes overlap.
    ASSERT_EQ(::write(first.pipe, "g", 1), 1);
    ASSERT_EQ(::write(second.pipe, "g", 1), 1);
    const int firstStatus = first.exitStatus();
    const int secondStatus = second.exitStatus();
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    ASSERT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0) << secondStatus;

    CIni ini;
    ini.SetPath(path);
    int missing = 0;
    for (const char* prefix : {"First", "Second"}) {
        for (int i = 0; i < kKeys; ++i) {
            if (ini.ReadNumber("Many", (prefix + std::to_string(i)).c_str(), -1) != i)
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 2);
    EXPECT_EQ(slurp(path).rfind("; shared\n[Global]\nTABSel=2\n", 0), 0u);
}

}  // namespace
