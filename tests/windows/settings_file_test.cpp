// What the settings file meets only on Windows: share modes, links that
// need a privilege, file attributes.
#include "storage/Ini.h"

#include "settings/IniTestFiles.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>

namespace {

using settings_test::slurp;
using settings_test::spill;

std::wstring wide(const std::string& path)
{
    return std::filesystem::u8path(path).wstring();
}

class WindowsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini.SetPath(path);
    }

    testing_support::ScratchFolder dir{"vesper-settings-"};
    std::string path = dir.filePath("config.ini");
    CIni ini;
};

// An editor, a backup or a virus scanner may open config.ini for itself
// alone. What cannot be read must not be replaced by a file holding only the
// key being written; once the other program lets go, all works again.
TEST_F(WindowsSettings, AFileAnotherProgramHoldsForItselfIsNeitherReadNorOverwritten)
{
    const std::string before = "; mine\n[Global]\nTABSel=1\n";
    spill(path, before);
    HANDLE exclusive = CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE) << GetLastError();

    EXPECT_EQ(ini.ReadNumber("Global", "TABSel", 7), 7);
    EXPECT_TRUE(ini.LastReadFailed());
    EXPECT_FALSE(ini.WriteText("Global", "TABSel", "2"));
    EXPECT_TRUE(ini.LastWriteFailed());
    EXPECT_NE(ini.LastError(), "");
    CloseHandle(exclusive);

    EXPECT_EQ(slurp(path), before);
    ASSERT_TRUE(ini.WriteText("Global", "TABSel", "2")) << ini.LastError();
    EXPECT_EQ(slurp(path), "; mine\n[Global]\nTABSel=2\n");
}

// A config.ini the user hid stays hidden: the replacement takes over the old
// file's attributes.
TEST_F(WindowsSettings, AWriteKeepsTheFilesAttributes)
{
    spill(path, "[Global]\nA=1\n");
    ASSERT_TRUE(SetFileAttributesW(wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    if (!(GetFileAttributesW(wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN))
        GTEST_SKIP() << "this file system keeps no hidden attribute";

    // The second write replaces a hidden file.
    for (const char* value : {"2", "3"}) {
        ASSERT_TRUE(ini.WriteText("Global", "A", value)) << ini.LastError();
        EXPECT_EQ(slurp(path), std::string("[Global]\nA=") + value + "\n");
        EXPECT_TRUE(GetFileAttributesW(wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    }
}

// A link is followed: the link stays, its target changes, and a link to a
// file not made yet creates that file.
TEST_F(WindowsSettings, WritesThroughASymbolicLinkAndKeepsTheLink)
{
    ASSERT_TRUE(CreateDirectoryW(wide(dir.filePath("real")).c_str(), nullptr));
    const std::string target = dir.filePath("real/settings.ini");
    spill(target, "; mine\n[Global]\nA=1\n");
    const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, with developer mode
    const bool made = CreateSymbolicLinkW(wide(path).c_str(), L"real\\settings.ini", unprivileged)
        || CreateSymbolicLinkW(wide(path).c_str(), L"real\\settings.ini", 0);
    if (!made)
        GTEST_SKIP() << "symbolic links need a privilege or developer mode here: error " << GetLastError();
    const auto isLink = [](const std::string& name) {
        const DWORD attributes = GetFileAttributesW(wide(name).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    if (!isLink(path))
        GTEST_SKIP() << "CreateSymbolicLinkW answers yes but makes no link (Wine 8)";

    ASSERT_TRUE(ini.WriteText("Global", "A", "2")) << ini.LastError();
    EXPECT_TRUE(isLink(path));
    EXPECT_EQ(slurp(target), "; mine\n[Global]\nA=2\n");

    const std::string dangling = dir.filePath("dangling.ini");
    ASSERT_TRUE(CreateSymbolicLinkW(wide(dangling).c_str(), L"real\\later.ini", unprivileged)
                || CreateSymbolicLinkW(wide(dangling).c_str(), L"real\\later.ini", 0));
    CIni later;
    later.SetPath(dangling);
    ASSERT_TRUE(later.WriteText("Global", "B", "1")) << later.LastError();
    EXPECT_EQ(slurp(dir.filePath("real/later.ini")), "[Global]\nB=1\n");
    EXPECT_TRUE(isLink(dangling));
}

}  // namespace
