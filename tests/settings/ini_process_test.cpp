#include "storage/Ini.h"

#include "IniTestFiles.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using settings_test::slurp;
using settings_test::spill;
using testing_support::ChildProcess;

class SettingsProcesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    testing_support::ScratchFolder dir{"vesper-settings-"};
    std::string path = dir.filePath("config.ini");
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
            ChildProcess writer(VESPER_INI_WRITER, {"flip", path});
            ASSERT_TRUE(writer.started()) << writer.error();
            for (int n = writesBeforeKill(random); n > 0; --n)
                ASSERT_EQ(writer.read(), 'w') << "round " << round;
            ASSERT_TRUE(writer.kill());
            ASSERT_FALSE(writer.wait().byItself) << "round " << round;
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

// The window reads config.ini at any moment, while a second copy or the
// command line may be storing a choice: a read must see the one value or
// the other, never a missing or half-written file, and an open reader must
// not make the write fail. Windows refuses to rename over a file that
// another process has open unless the opener allowed it, so this is where
// the two systems differ.
TEST_F(SettingsProcesses, ReadsWhileAnotherProcessWritesSeeAWholeValueAndNeitherFails)
{
    const std::string values[2] = {std::string(3000, 'a'), std::string(40, 'b')};
    spill(path, "[Global]\nFlip=" + values[1] + "\n");
    CIni ini;
    ini.SetPath(path);
    ChildProcess writer(VESPER_INI_WRITER, {"flip", path});
    ASSERT_TRUE(writer.started()) << writer.error();
    int sawLong = 0;
    int sawShort = 0;
    for (int read = 0; read < 500; ++read) {
        // One more write stored; the writer goes straight on to the next.
        ASSERT_EQ(writer.read(), 'w') << "a write failed after " << read << " reads";
        const std::string value = ini.ReadText("Global", "Flip");
        ASSERT_FALSE(ini.LastReadFailed()) << "read " << read << ": " << ini.LastError();
        ASSERT_TRUE(value == values[0] || value == values[1]) << "read " << read << ": " << value.size() << " bytes";
        (value == values[0] ? sawLong : sawShort)++;
    }
    // The reads did fall between different writes.
    EXPECT_GT(sawLong, 0);
    EXPECT_GT(sawShort, 0);
}

// Two running copies of the program share config.ini; each one's writes
// read the file afresh, so neither may lose what the other stored meanwhile.
TEST_F(SettingsProcesses, TwoWritersAtOnceLoseNoKey)
{
    spill(path, "; shared\n[Global]\nTABSel=2\n");
    constexpr int kKeys = 200;
    ChildProcess first(VESPER_INI_WRITER, {"keys", path, "First", std::to_string(kKeys)});
    ChildProcess second(VESPER_INI_WRITER, {"keys", path, "Second", std::to_string(kKeys)});
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(second.started()) << second.error();
    // Release both only once both are running, so that their writes overlap.
    ASSERT_TRUE(first.write('g'));
    ASSERT_TRUE(second.write('g'));
    const ChildProcess::Ending firstEnding = first.wait();
    const ChildProcess::Ending secondEnding = second.wait();
    ASSERT_TRUE(firstEnding.byItself && firstEnding.code == 0) << firstEnding.code;
    ASSERT_TRUE(secondEnding.byItself && secondEnding.code == 0) << secondEnding.code;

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
