/*
 * Checks CIni against a real config.ini in a scratch folder. A test seeds the file with spill(),
 * goes through the public calls, then often compares the exact bytes from slurp() as well as the
 * value read back, since a value can read back right while comments or line ends around it are
 * lost. Tables drive the number parsing and the one-line edits. The last part provokes trouble on
 * disk: a size limit, a held lock, a read-only file, a FIFO and symbolic links.
 */
#include "storage/Ini.h"

#include "IniTestFiles.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using settings_test::slurp;
using settings_test::spill;

// GoogleTest builds a new fixture for each test, so no file, path or error state carries over from
// one to the next.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini.SetPath(path);
    }

    std::string file(const char* name) const { return dir.filePath(name); }

    testing_support::ScratchFolder dir{"vesper-settings-"};
    // Declared after dir, because file() asks dir for the path while the members are being
    // initialised in order.
    std::string path = file("config.ini");
    CIni ini;
};

// --- Numbers ---------------------------------------------------------------

struct StoredNumber {
    // Becomes part of the test name, so it must be unique and hold letters, digits or underscores
    // only.
    const char* name;
    const char* file;  // nullptr: no config.ini at all
    int expected;      // CountdownTimeM read with the default 45
};

class CountdownMinutes : public Settings, public ::testing::WithParamInterface<StoredNumber> {};

TEST_P(CountdownMinutes, ReadAsStrtoulWithTheDefaultForNothingStored)
{
    if (GetParam().file)
        spill(path, GetParam().file);
    EXPECT_EQ(ini.ReadNumber("Global", "CountdownTimeM", 45), GetParam().expected);
    EXPECT_FALSE(ini.LastReadFailed());
}

// Nothing or blanks after the equals sign give the default 45, but text without digits gives 0.
// Values go through 32 unsigned bits and then int: 4294967295 becomes -1, 4294967296 is clamped to
// 4294967295 and so also gives -1, and -4294967295 wraps round to 1. A strtoul with a 64-bit
// unsigned long would not clamp there. In decimal, 0x10 stops at the x and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Values, CountdownMinutes,
    ::testing::Values(StoredNumber{"NoFile", nullptr, 45},
                      StoredNumber{"OtherSection", "[Daily]\nCountdownTimeM=5\n", 45},
                      StoredNumber{"OtherKey", "[Global]\nCountdownTimeH=1\n", 45},
                      StoredNumber{"Empty", "[Global]\nCountdownTimeM=\n", 45},
                      StoredNumber{"Blanks", "[Global]\nCountdownTimeM=   \n", 45},
                      StoredNumber{"Decimal", "[Global]\nCountdownTimeM=30\n", 30},
                      StoredNumber{"Letters", "[Global]\nCountdownTimeM=abc\n", 0},
                      StoredNumber{"BlankThenNumberThenWords", "[Global]\nCountdownTimeM= 12 minutes\n", 12},
                      StoredNumber{"PlusSign", "[Global]\nCountdownTimeM=+7\n", 7},
                      StoredNumber{"MinusOne", "[Global]\nCountdownTimeM=-1\n", -1},
                      StoredNumber{"LargestUnsigned", "[Global]\nCountdownTimeM=4294967295\n", -1},
                      StoredNumber{"BeyondUnsigned", "[Global]\nCountdownTimeM=4294967296\n", -1},
                      StoredNumber{"NegatedLargestUnsigned", "[Global]\nCountdownTimeM=-4294967295\n", 1},
                      StoredNumber{"HexPrefix", "[Global]\nCountdownTimeM=0x10\n", 0}),
    [](const testing::TestParamInfo<StoredNumber>& info) { return std::string(info.param.name); });

TEST_F(Settings, NumbersRoundTripInEveryRadix)
{
    struct Case {
        int radix;
        int value;
        const char* text;
    };
    // Radixes 2, 8 and 16 store the 32-bit pattern, so -1 becomes 32 ones, 37777777777 or
    // FFFFFFFF, while 10 and 7 store a minus sign. Radix 0 must still turn 12 into the text 12 and
    // back.
    const Case cases[] = {
        {10, -1, "-1"},        {10, 2147483647, "2147483647"}, {16, -1, "FFFFFFFF"},
        {16, 255, "FF"},       {8, 8, "10"},                   {8, -1, "37777777777"},
        {2, 5, "101"},         {2, 0, "0"},                    {2, -1, "11111111111111111111111111111111"},
        {7, -5, "-5"},         {0, 12, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("radix ") + std::to_string(c.radix) + ", " + c.text);
        ASSERT_TRUE(ini.WriteNumber("Global", "N", c.value, c.radix));
        // The line end on both sides makes this match the whole line, so FFFFFFFF does not pass
        // for FF.
        EXPECT_NE(slurp(path).find(std::string("\nN=") + c.text + "\n"), std::string::npos);
        EXPECT_EQ(ini.ReadNumber("Global", "N", 99, c.radix), c.value);
    }
}

TEST(NumberText, ParsesLikeStrtoulInItsRadix)
{
    struct Case {
        const char* text;
        int radix;
        int expected;
    };
    // Parsing stops at the first character that is no digit in the radix: 12 in radix 2 gives 1,
    // 1e3 in decimal gives 1 and 9 in octal gives 0. 0X with no digit after it gives 0. Radix 36
    // is expected to read 12 as decimal 12, where strtoul itself would give 1*36+2 = 38.
    const Case cases[] = {
        {"0x1f", 16, 31}, {"0X", 16, 0}, {"ff", 16, 255}, {"12", 2, 1},   {"777", 8, 511}, {"9", 8, 0},
        {"\t\n-10", 8, -8}, {"1e3", 10, 1}, {"z", 16, 0}, {"12", 36, 12}, {"- 5", 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CIni::ParseNumber(c.text, c.radix), c.expected) << c.text << " radix " << c.radix;
}

// --- Texts -----------------------------------------------------------------

TEST_F(Settings, LongValuesAreReadWhole)
{
    // Lengths on both sides of 512, one past 1024 and one of 102400 bytes would expose a
    // fixed-size buffer that cuts the value.
    for (const std::size_t length : {511u, 512u, 513u, 1025u, 100u * 1024u}) {
        std::string caption;
        for (std::size_t i = 0; i < length; ++i)
            caption += static_cast<char>('A' + i % 26);
        ASSERT_TRUE(ini.WriteText("Global", "TAB0", caption.c_str()));
        EXPECT_EQ(ini.ReadText("Global", "TAB0"), caption) << length;
    }
}

TEST_F(Settings, NamesMatchWithoutRegardToCase)
{
    spill(path, "[global]\ncountdowntimem=30\n[МЕНЮ]\nПУНКТ=да\n");
    EXPECT_EQ(ini.ReadNumber("GLOBAL", "CountdownTimeM", 45), 30);
    // The Cyrillic names are asked for exactly as stored, so this checks that multi-byte names are
    // matched, not that their case is ignored.
    EXPECT_EQ(ini.ReadText("МЕНЮ", "ПУНКТ"), "да");
    ASSERT_TRUE(ini.WriteNumber("Global", "COUNTDOWNTIMEM", 31));
    EXPECT_EQ(slurp(path), "[global]\ncountdowntimem=31\n[МЕНЮ]\nПУНКТ=да\n");
}

TEST_F(Settings, AbsentArgumentsGiveTheDefaultAndWriteNothing)
{
    spill(path, "[Global]\nA=1\n");
    EXPECT_EQ(ini.ReadText(nullptr, "A", "d"), "d");
    EXPECT_EQ(ini.ReadText("Global", nullptr), "");
    EXPECT_EQ(ini.ReadText("Global", "B"), "");
    EXPECT_FALSE(ini.WriteText(nullptr, "A", "2"));
    EXPECT_FALSE(ini.WriteText("Global", nullptr, "2"));
    EXPECT_EQ(slurp(path), "[Global]\nA=1\n");

    ASSERT_TRUE(ini.WriteText("Global", "A", nullptr));
    EXPECT_EQ(slurp(path), "[Global]\nA=\n");
    EXPECT_FALSE(ini.LastWriteFailed());

    CIni noPath;
    EXPECT_EQ(noPath.ReadNumber("Global", "A", 7), 7);
    EXPECT_FALSE(noPath.WriteText("Global", "A", "1"));
    noPath.SetPath(path);
    // A null path replaces the earlier one with an empty path, so the write below fails instead of
    // reaching the old file.
    noPath.SetPath(nullptr);
    ASSERT_TRUE(noPath.Path().has_value());
    EXPECT_EQ(*noPath.Path(), "");
    EXPECT_FALSE(noPath.WriteText("Global", "A", "1"));
}

// A line break or '=' in a name or a value would store a different key, or
// a section of its own, that a later read would take for real.
TEST_F(Settings, RefusesWhatWouldReadBackAsSomethingElse)
{
    const std::string before = "[Global]\nA=1\n";
    spill(path, before);
    // Stored as given, this would cut the value to 2 and open a section Evil with a key X.
    EXPECT_FALSE(ini.WriteText("Global", "A", "2\n[Evil]\nX=1"));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_FALSE(ini.LastError().empty());
    // The first equals sign ends a key, so this line would read back as key A with the value B=2.
    EXPECT_FALSE(ini.WriteText("Global", "A=B", "2"));
    EXPECT_FALSE(ini.WriteText("Glo]bal", "A", "2"));
    EXPECT_FALSE(ini.WriteText("Global", "", "2"));
    EXPECT_FALSE(ini.WriteText("Global", ";A", "2"));
    EXPECT_EQ(slurp(path), before);

    EXPECT_TRUE(ini.WriteText("Global", "A", "2"));
    EXPECT_FALSE(ini.LastWriteFailed());
    EXPECT_EQ(ini.LastError(), "");
}

// --- Rewriting the file ----------------------------------------------------

struct Edit {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

class Rewrite : public Settings, public ::testing::WithParamInterface<Edit> {};

TEST_P(Rewrite, ChangesOnlyTheLineOfTheKey)
{
    const Edit& edit = GetParam();
    if (edit.before)
        spill(path, edit.before);
    ASSERT_TRUE(ini.WriteText(edit.section, edit.key, edit.value)) << ini.LastError();
    EXPECT_EQ(slurp(path), edit.after);
    EXPECT_EQ(ini.ReadText(edit.section, edit.key), edit.value);
}

// The blank line and the comment between the sections show where a new key lands: right after
// TABSel=1, not below them.
const char kInstalled[] = "; Vesper settings\n[Global]\nTAB0=按天\nTABSel=1\n\n; texts\n[Message]\nHaveBeenInsertAction=已添加\n";

// A last line without an end gets one before anything is added, a new section is set off from
// earlier text by a blank line, and the line ends already in use are continued. Of duplicate keys
// the first is changed, which is also the one read. Replacing a value drops what follows it on the
// line, here the note, but keeps the indent and the blanks around the equals sign. An equal value
// changes nothing, so even trailing blanks stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rewrite,
    ::testing::Values(
        Edit{"NoFile", nullptr, "Global", "TABSel", "2", "[Global]\nTABSel=2\n"},
        Edit{"Replace", kInstalled, "Global", "TABSel", "3",
             "; Vesper settings\n[Global]\nTAB0=按天\nTABSel=3\n\n; texts\n[Message]\nHaveBeenInsertAction=已添加\n"},
        Edit{"NewKeyAfterTheLastOfItsSection", kInstalled, "Global", "CurrentAction", "4",
             "; Vesper settings\n[Global]\nTAB0=按天\nTABSel=1\nCurrentAction=4\n\n; texts\n[Message]\n"
             "HaveBeenInsertAction=已添加\n"},
        Edit{"NewSectionAtTheEnd", kInstalled, "Daily", "Type", "No67",
             "; Vesper settings\n[Global]\nTAB0=按天\nTABSel=1\n\n; texts\n[Message]\nHaveBeenInsertAction=已添加\n"
             "\n[Daily]\nType=No67\n"},
        Edit{"EmptySection", "[Weekly]\n[Global]\n", "Weekly", "W1", "1", "[Weekly]\nW1=1\n[Global]\n"},
        Edit{"KeepsCrLf", "[Global]\r\nA=1\r\n", "Global", "B", "2", "[Global]\r\nA=1\r\nB=2\r\n"},
        Edit{"NoFinalLineEnd", "[Global]\nA=1", "Global", "B", "2", "[Global]\nA=1\nB=2\n"},
        Edit{"NoFinalLineEndNewSection", "[Global]\nA=1", "Yearly", "date", "06-01-2024",
             "[Global]\nA=1\n\n[Yearly]\ndate=06-01-2024\n"},
        Edit{"KeepsByteOrderMark", "\xEF\xBB\xBF[Global]\nA=1\n", "Global", "A", "5", "\xEF\xBB\xBF[Global]\nA=5\n"},
        Edit{"KeepsSpellingAndSpacing", "[Global]\n  isCountdown = 0  ; note\n", "Global", "ISCOUNTDOWN", "1",
             "[Global]\n  isCountdown = 1\n"},
        Edit{"FirstOfDuplicates", "[Global]\nA=1\nA=2\n[Global]\nA=3\n", "Global", "A", "9",
             "[Global]\nA=9\nA=2\n[Global]\nA=3\n"},
        Edit{"SameValueTouchesNothing", "[Global]\nA=1   \n", "Global", "A", "1", "[Global]\nA=1   \n"}),
    [](const ::testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

// --- Whatever is on disk ---------------------------------------------------

TEST_F(Settings, ReadsAnyBytesAndStillFindsItsKeys)
{
    std::string messy = "\xEF\xBB\xBF";
    // The length keeps the NULs, which would end a plain literal; 19 also takes in the closing
    // one, so the next line starts with a NUL.
    messy += std::string("garbage\0with\0nuls\n", 19);
    messy += std::string(300000, 'x') + "=" + std::string(1000, 'y') + "\r\n";
    messy += "[Global]\r\nno equals sign here\r\n";
    messy += std::string("Nul=a\0b\r\n", 9);
    // A lone carriage return ends a line as well, and the last line has no end at all.
    messy += "TABSel=3\rCurrentAction=7";
    spill(path, messy);
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 3);
    EXPECT_EQ(ini.ReadNumber("Global", "CurrentAction", 0), 7);
    EXPECT_EQ(ini.ReadText("Global", "Nul"), std::string("a\0b", 3));

    ASSERT_TRUE(ini.WriteNumber("Global", "TABSel", 1));
    const std::string after = slurp(path);
    EXPECT_EQ(after.size(), messy.size());
    // The changed digit is 17 bytes from the end, so cutting 20 leaves out the edit, and what
    // comes before must be the same bytes.
    EXPECT_EQ(after.substr(0, after.size() - 20), messy.substr(0, messy.size() - 20));
}

TEST_F(Settings, RandomFilesNeitherCrashNorLoseWhatIsWritten)
{
    std::mt19937 random(7);
    const std::string alphabet = std::string("[]=;#\r\n \tGlobalKEYkey\xEF\xBB\xBF\xFF", 28) + std::string(1, '\0');
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 399. Odd rounds fill them with arbitrary bytes, even rounds with
        // characters that matter to the format, which form headers and keys more often.
        std::string bytes(random() % 400, '\0');
        for (char& c : bytes)
            c = (round % 2) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        spill(path, bytes);
        (void)ini.ReadText("Global", "Key");
        (void)ini.ReadNumber("Global", "Key", 0, 16);
        const std::string value = "v" + std::to_string(round);
        ASSERT_TRUE(ini.WriteText("Global", "Key", value.c_str())) << round;
        ASSERT_EQ(ini.ReadText("Global", "Key"), value) << round;
        ASSERT_EQ(ini.ReadText("global", "KEY"), value) << round;
    }
}

// --- The file on disk ------------------------------------------------------

TEST_F(Settings, UnusablePathsGiveDefaultsAndReportTheFailure)
{
    ASSERT_TRUE(fs::create_directory(fs::u8path(path)));  // a folder where the file should be
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 2), 2);
    EXPECT_TRUE(ini.LastReadFailed());
    EXPECT_FALSE(ini.LastError().empty());
    EXPECT_FALSE(ini.WriteText("Global", "TABSel", "1"));
    EXPECT_TRUE(ini.LastWriteFailed());

    CIni elsewhere;
    elsewhere.SetPath(file("no such folder/config.ini"));
    EXPECT_EQ(elsewhere.ReadText("Global", "TAB0", "d"), "d");
    EXPECT_FALSE(elsewhere.LastReadFailed());  // a missing file is a fresh start
    EXPECT_FALSE(elsewhere.WriteText("Global", "TAB0", "x"));
    EXPECT_TRUE(elsewhere.LastWriteFailed());
}

// A disk that fills up in the middle of a write must leave the old file as
// it was, and no half-written leftovers beside it. Linux only: a limit on
// the size of this process's files stands in for the full disk, and
// Windows has no such limit.
#ifndef _WIN32
TEST_F(Settings, AFailedWriteKeepsTheOldFile)
{
    // The new text, over 8000 bytes, cannot fit below the 4096 limit set further down, so the
    // write breaks off part way.
    const std::string before = "; mine\n[Global]\nTAB0=" + std::string(8000, 't') + "\nTABSel=1\n";
    spill(path, before);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    // Starts from the saved limits so that the hard limit stays; without privilege a lowered hard
    // limit could not be raised again.
    struct rlimit small = saved;
    small.rlim_cur = 4096;  // files of this process may not grow past this
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored, so that a
    // failed check cannot leave them in force for later tests.
    const bool stored = ini.WriteText("Global", "TABSel", "2");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_NE(ini.LastError(), "");
    EXPECT_EQ(slurp(path), before);
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 1);
    // The lock file stays between writes; a third name here would be a leftover of the failed
    // write.
    EXPECT_EQ(settings_test::namesIn(dir.path()), std::vector<std::string>({"config.ini", "config.ini.lock"}));

    EXPECT_TRUE(ini.WriteText("Global", "TABSel", "2"));
    EXPECT_FALSE(ini.LastWriteFailed());
}

// The lock is the user's alone, and a holder that never lets go costs a
// write a bounded wait and a clear failure, never the window or a firing.
TEST_F(Settings, TheLockIsTheUsersOwnAndNoWriteWaitsOnItForever)
{
    spill(path, "[Global]\nTABSel=1\n");
    const std::string lockPath = path + ".lock";
    // Left by an earlier version, readable by everyone, and held by
    // someone who could open it: it is replaced, not waited for.
    const int old = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(old, 0);
    ::fchmod(old, 0644);
    ASSERT_EQ(::flock(old, LOCK_SH), 0);

    // Succeeds while old still holds its lock, which shows that the writer locked a new file under
    // the same name.
    ASSERT_TRUE(ini.WriteText("Global", "TABSel", "2")) << ini.LastError();
    ::close(old);
    struct stat st {};
    ASSERT_EQ(::stat(lockPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Another open of the lock file holds it, as another process would.
    const int holder = ::open(lockPath.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file, not to the process, so this blocks CIni even from
    // within the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_FALSE(ini.WriteText("Global", "TABSel", "3"));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_NE(ini.LastError().find("held by another process"), std::string::npos) << ini.LastError();
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 2);

    ::close(holder);
    EXPECT_TRUE(ini.WriteText("Global", "TABSel", "3"));
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 3);

    // A lock file someone else owns is not used: its owner could hold it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(lockPath.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(ini.WriteText("Global", "TABSel", "4"));
        EXPECT_NE(ini.LastError().find("another user"), std::string::npos) << ini.LastError();
        EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 3);
    }
}
#endif

TEST_F(Settings, AReadOnlyFileIsLeftAsItIs)
{
    const std::string before = "[Global]\nTABSel=1\n";
    spill(path, before);
    // On Windows this sets the file's read-only attribute.
    fs::permissions(fs::u8path(path), fs::perms::owner_read | fs::perms::group_read);

    // Refused even for root, who could replace the file.
    EXPECT_FALSE(ini.WriteText("Global", "TABSel", "2"));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_EQ(slurp(path), before);
    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 0), 1);
}

// What cannot be read must not be replaced by a file holding only the one
// key being written. A FIFO is Linux's file that cannot be read; Windows
// has none in its file system (tests/windows has its own case: a file
// another program holds open for itself alone).
#ifndef _WIN32
TEST_F(Settings, AFileThatCannotBeReadIsNeverOverwritten)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // No one has the FIFO open for writing, so an ordinary blocking open for reading would wait
    // here without end.
    EXPECT_EQ(ini.ReadText("Global", "A", "d"), "d");  // and does not block
    EXPECT_TRUE(ini.LastReadFailed());
    EXPECT_FALSE(ini.WriteText("Global", "A", "1"));
    struct stat st {};
    // A writer that took the failed read for an empty file could have put a regular file in its
    // place.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

// Links and permission bits the POSIX way; tests/windows has the Windows
// links and attributes.
#ifndef _WIN32
TEST_F(Settings, WritesThroughASymbolicLinkAndKeepsPermissions)
{
    ASSERT_EQ(::mkdir(file("real").c_str(), 0755), 0);
    const std::string target = file("real/settings.ini");
    spill(target, "; mine\n[Global]\nA=1\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The target is relative and counts from the link's folder, not from the working directory.
    ASSERT_EQ(::symlink("real/settings.ini", path.c_str()), 0);

    ASSERT_TRUE(ini.WriteText("Global", "A", "2")) << ini.LastError();
    struct stat link {};
    // lstat looks at the link itself; renaming a new file onto path would have replaced it.
    ASSERT_EQ(::lstat(path.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(slurp(target), "; mine\n[Global]\nA=2\n");
    struct stat real {};
    ASSERT_EQ(::stat(target.c_str(), &real), 0);
    EXPECT_EQ(real.st_mode & 07777, 0640u);

    // A link to a file not made yet creates that file.
    const std::string dangling = file("dangling.ini");
    ASSERT_EQ(::symlink("real/later.ini", dangling.c_str()), 0);
    CIni later;
    later.SetPath(dangling);
    ASSERT_TRUE(later.WriteText("Global", "B", "1")) << later.LastError();
    EXPECT_EQ(slurp(file("real/later.ini")), "[Global]\nB=1\n");
    ASSERT_EQ(::lstat(dangling.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}
#endif

}  // namespace
