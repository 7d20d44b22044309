// The Windows sides of the seams, against the real system calls (Wine's in
// the suite): paths in any language, the registry, processes. Nothing here
// powers anything off; that is watched from outside, in the black-box tests.
#include "platform/Autostart.h"
#include "platform/DesktopNotifications.h"
#include "platform/ExecutablePath.h"
#include "platform/IdleMonitor.h"
#include "platform/LocalChannel.h"
#include "platform/MediaPlayback.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"
#include "platform/ProgramLauncher.h"
#include "platform/UserFolders.h"
#include "platform/windows/WideText.h"
#include "storage/CppSQLite3.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// What a user may well name a folder: Chinese, blanks, an apostrophe.
const QString OddName = QStringLiteral("Vesper 副本 it's");

std::string Utf8(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

class WindowsSeams : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.isValid());
        folder_ = scratch_.path() + QLatin1Char('/') + OddName;
        ASSERT_TRUE(QDir().mkpath(folder_));
    }

    // The helper program copied into the odd folder under a Chinese name.
    QString PlaceHelper(const QString& name = QStringLiteral("助手 程序.exe"))
    {
        const QString from = QCoreApplication::applicationDirPath() + QStringLiteral("/" VESPER_SEAM_HELPER);
        const QString to = folder_ + QLatin1Char('/') + name;
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    }

    QString Marker() const { return folder_ + QStringLiteral("/started.txt"); }

    bool WaitForMarker()
    {
        // Generous: a process start under Wine can take seconds on a busy
        // machine.
        return QTest::qWaitFor([this] { return QFileInfo::exists(Marker()); }, 60000);
    }

    QTemporaryDir scratch_;
    QString folder_;
};

TEST_F(WindowsSeams, TheExecutablePathIsUtf8AndNamesThisProgram)
{
    const QString path = QString::fromStdString(platform::executablePath());
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(platform::pathSeparator(), '\\');
}

TEST_F(WindowsSeams, AProgramInAFolderOfAnyNameStartsWholeByItsPath)
{
    const QString helper = PlaceHelper();
    const platform::ActionResult result = platform::systemProgramLauncher().start(Utf8(helper));
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_TRUE(WaitForMarker());
    QFile marker(Marker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // Quoted whole: the blanks never split it into a program and arguments.
    EXPECT_EQ(QString::fromUtf8(marker.readAll()), QLatin1Char('"') + QDir::toNativeSeparators(helper) + QLatin1Char('"'));
}

TEST_F(WindowsSeams, WhatCannotBeStartedIsAFailureWithItsReason)
{
    for (const std::string& line : {std::string(), Utf8(folder_ + QStringLiteral("/没有这个程序.exe"))}) {
        const platform::ActionResult result = platform::systemProgramLauncher().start(line);
        EXPECT_FALSE(result.ok) << line;
        EXPECT_FALSE(result.error.empty()) << line;
    }
}

TEST_F(WindowsSeams, TheProcessListFindsAStartedProgramAndTheWatcherSeesItEnd)
{
    const QString helper = PlaceHelper(QStringLiteral("vesper-seam-wait.exe"));
    ASSERT_TRUE(platform::systemProgramLauncher().start("\"" + Utf8(helper) + "\" wait").ok);
    ASSERT_TRUE(WaitForMarker());
    std::vector<std::int64_t> pids;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        pids = platform::systemProcessList().pidsNamed("VESPER-SEAM-WAIT");
        return !pids.empty();
    }, 30000));
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(platform::systemProcessList().nameOf(pids[0]), "vesper-seam-wait.exe");

    bool ended = false;
    platform::WatchOutcome outcome = platform::systemProcessWatcher().watch(pids[0], [&] { ended = true; });
    ASSERT_TRUE(outcome.watch) << outcome.reason;
    EXPECT_FALSE(outcome.watch->ended());
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pids[0]));
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 0);
    CloseHandle(process);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_TRUE(outcome.watch->ended());

    EXPECT_EQ(platform::systemProcessWatcher().watch(GetCurrentProcessId(), [] {}).refusal,
              platform::WatchRefusal::OwnProcess);
}

TEST_F(WindowsSeams, AutostartIsTheRunValueOfThisUserNamingThisExecutable)
{
    platform::Autostart& autostart = platform::systemAutostart();
    std::string error;
    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    EXPECT_TRUE(autostart.isEnabled());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    wchar_t value[4096] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    ASSERT_EQ(RegQueryValueExW(key, L"Vesper", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(platform::Utf8FromWide(value), "\"" + platform::executablePath() + "\" --login");

    ASSERT_TRUE(autostart.setEnabled(false, error)) << error;
    EXPECT_FALSE(autostart.isEnabled());
    // Off when already off is no error.
    EXPECT_TRUE(autostart.setEnabled(false, error)) << error;
}

TEST_F(WindowsSeams, UserFoldersMakeNestedFoldersOfAnyNameAndNeverCopyOverAFile)
{
    platform::UserFolders& folders = platform::systemUserFolders();
    EXPECT_EQ(QString::fromStdString(folders.ConfigHome()), qEnvironmentVariable("APPDATA"));
    const std::string made = Utf8(folder_ + QStringLiteral("/设置/Vesper"));
    std::string error;
    ASSERT_TRUE(folders.MakeFolder(made, error)) << error;
    const platform::UserFolders::FolderState state = folders.Examine(made);
    EXPECT_TRUE(state.exists && state.writable && state.ownedByUser);

    QFile shipped(folder_ + QStringLiteral("/config.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::WriteOnly));
    shipped.write("shipped");
    shipped.close();
    const std::string copy = made + "\\config.ini";
    ASSERT_TRUE(folders.CopyIfMissing(Utf8(shipped.fileName()), copy, error)) << error;
    EXPECT_TRUE(folders.FileExists(copy));
    QFile mine(QString::fromStdString(copy));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    ASSERT_TRUE(folders.CopyIfMissing(Utf8(shipped.fileName()), copy, error)) << error;
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

TEST_F(WindowsSeams, SqliteOpensADatabaseInAFolderOfAnyName)
{
    const QString path = folder_ + QStringLiteral("/日程 d.db3");
    {
        CppSQLite3DB db;
        db.Open(Utf8(path));
        db.Query("CREATE TABLE t (x TEXT)");
        db.Query("INSERT INTO t VALUES (?)", {"关机"});
    }
    // The very file, under its wide name: no code-page twin beside it.
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files), QStringList{QStringLiteral("日程 d.db3")});
    CppSQLite3DB db;
    db.Open(Utf8(path), true);
    CppSQLite3Query row = db.Query("SELECT x FROM t");
    ASSERT_FALSE(row.IsAtEnd());
    EXPECT_EQ(row.TextAt(0), std::optional<std::string>("关机"));
}

TEST_F(WindowsSeams, ServicesWindowsLacksSayWhyAndNotificationsFallBackToTheTray)
{
    EXPECT_FALSE(platform::systemMediaPlayback().unavailable().empty());
    EXPECT_FALSE(platform::systemMediaPlayback().anyPlaying().has_value());
    bool fellBack = false;
    platform::systemDesktopNotifications().notify("Vesper", "测试", [&] { fellBack = true; });
    EXPECT_TRUE(fellBack);
    EXPECT_TRUE(platform::systemIdleMonitor().available());
    // The pipe's name is plain ASCII whatever the user is called, and tells
    // users apart.
    const std::string name = platform::localServerName("vesper");
    EXPECT_NE(name, "vesper");
    for (const char c : name)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 128) << name;
}

}  // namespace
