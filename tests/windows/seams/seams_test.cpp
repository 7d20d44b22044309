// The Windows sides of the seams, against the real system calls (Wine's in
// the suite): paths in any language, the registry, processes, the network
// and processor counters. Nothing here powers anything off; that is watched
// from outside, in the black-box tests.

// Before windows.h, which would bring the old sockets.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "platform/Autostart.h"
#include "platform/DesktopNotifications.h"
#include "platform/ExecutablePath.h"
#include "platform/IdleMonitor.h"
#include "platform/LocalChannel.h"
#include "platform/MediaPlayback.h"
#include "platform/NetworkTraffic.h"
#include "platform/ProcessList.h"
#include "platform/ProcessWatcher.h"
#include "platform/ProcessorUsage.h"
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
#include <vector>


namespace {

// What a user may well name a folder: Chinese, blanks, an apostrophe.
const QString OddName = QStringLiteral("Vesper 副本 it's");

// Qt joins paths with forward slashes; here they become backslashes, so that the result can be
// handed to the platform calls as a Windows path and take "\\config.ini" at its end.
std::string Utf8(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

// Every test gets a scratch folder of its own with the odd folder inside it, so a marker or
// database left by one test is not seen by the next. QTemporaryDir removes the tree when the
// fixture is destroyed. A failed assertion in SetUp keeps the test body from running.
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
        // VESPER_SEAM_HELPER has to be a string literal, since it is joined to the "/" at compile
        // time; the helper is looked for beside the test executable.
        const QString from = QCoreApplication::applicationDirPath() + QStringLiteral("/" VESPER_SEAM_HELPER);
        const QString to = folder_ + QLatin1Char('/') + name;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. QFile::copy refuses to overwrite, so a second call with the same name
        // in one test would fail here.
        EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
        return to;
    }

    // The helper writes started.txt beside its own executable, so the place follows from where
    // PlaceHelper copied it and not from the working directory.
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
    // Both sides are made canonical, so a difference in separators, links or relative parts does
    // not count as a different program.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(platform::pathSeparator(), '\\');
}

TEST_F(WindowsSeams, AProgramInAFolderOfAnyNameStartsWholeByItsPath)
{
    const QString helper = PlaceHelper();
    // The path goes in bare, without quotes, although it has blanks and an apostrophe; the command
    // line the helper records shows what the launcher made of it.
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
    // Two ways to fail: an empty line, and a well-formed path in a folder that exists but without
    // such a file. Both must come back as a result with a reason.
    for (const std::string& line : {std::string(), Utf8(folder_ + QStringLiteral("/没有这个程序.exe"))}) {
        const platform::ActionResult result = platform::systemProgramLauncher().start(line);
        EXPECT_FALSE(result.ok) << line;
        EXPECT_FALSE(result.error.empty()) << line;
    }
}

TEST_F(WindowsSeams, TheProcessListFindsAStartedProgramAndTheWatcherSeesItEnd)
{
    // The file name is plain lower case with ".exe", while the search below is in capitals without
    // the extension: the lookup must ignore both differences, and nameOf must give the name back
    // as it is on disk.
    const QString helper = PlaceHelper(QStringLiteral("vesper-seam-wait.exe"));
    // Quotes are needed here, as an argument follows a path with blanks. "wait" makes the helper
    // sleep without end, so it stays in the process list until it is terminated below.
    ASSERT_TRUE(platform::systemProgramLauncher().start("\"" + Utf8(helper) + "\" wait").ok);
    ASSERT_TRUE(WaitForMarker());
    std::vector<std::int64_t> pids;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        pids = platform::systemProcessList().pidsNamed("VESPER-SEAM-WAIT");
        return !pids.empty();
    }, 30000));
    // Exactly one, because pids[0] is watched and then terminated; with a second match it would be
    // unclear which process that is.
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_EQ(platform::systemProcessList().nameOf(pids[0]), "vesper-seam-wait.exe");

    bool ended = false;
    // The callback holds a reference to ended, which is declared first and so outlives the outcome
    // and its watch.
    platform::WatchOutcome outcome = platform::systemProcessWatcher().watch(pids[0], [&] { ended = true; });
    ASSERT_TRUE(outcome.watch) << outcome.reason;
    EXPECT_FALSE(outcome.watch->ended());
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pids[0]));
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 0);
    CloseHandle(process);
    // qWaitFor keeps processing events while it waits, for at most 30 seconds; the callback and
    // the watch's own state must then agree.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
    EXPECT_TRUE(outcome.watch->ended());

    EXPECT_EQ(platform::systemProcessWatcher().watch(GetCurrentProcessId(), [] {}).refusal,
              platform::WatchRefusal::OwnProcess);
}

TEST_F(WindowsSeams, AutostartIsTheRunValueOfThisUserNamingThisExecutable)
{
    // This changes the real Run key of the account running the tests, not a copy, which is why the
    // test ends by switching autostart off again.
    platform::Autostart& autostart = platform::systemAutostart();
    std::string error;
    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    EXPECT_TRUE(autostart.isEnabled());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    wchar_t value[4096] = {};
    // A registry string need not end in a zero. The size offered is one character short of the
    // zeroed array, 8192 - 2 = 8190 bytes, so at least one terminator remains whatever is stored.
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
    // Two levels are missing at this point, 设置 and Vesper within it, and one MakeFolder call must
    // create both.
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
    // Opening for writing truncates, so the copy now holds only "mine". The second CopyIfMissing
    // must still report success, yet leave that text alone: a file already there is no error.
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
        // The inner scope ends this connection before the folder is listed and the file opened
        // again, so the row read below comes from the database file.
        CppSQLite3DB db;
        db.Open(Utf8(path));
        db.Query("CREATE TABLE t (x TEXT)");
        db.Query("INSERT INTO t VALUES (?)", {"关机"});
    }
    // The very file, under its wide name: no code-page twin beside it.
    ASSERT_TRUE(QFileInfo::exists(path));
    // The list must hold this one name; a file under a garbled name, or a journal left behind,
    // would show up as a second entry.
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
    // No value, as opposed to false: "cannot tell" is kept apart from "nothing is playing".
    EXPECT_FALSE(platform::systemMediaPlayback().anyPlaying().has_value());
    bool fellBack = false;
    platform::systemDesktopNotifications().notify("Vesper", "测试", [&] { fellBack = true; });
    // Checked right after the call with no events processed in between, so the fallback has to run
    // before notify returns.
    EXPECT_TRUE(fellBack);
    EXPECT_TRUE(platform::systemIdleMonitor().available());
    // The pipe's name is plain ASCII whatever the user is called, and tells
    // users apart.
    const std::string name = platform::localServerName("vesper");
    EXPECT_NE(name, "vesper");
    // The cast matters where char is signed: a UTF-8 byte such as 0xE5 would be -27 there and pass
    // as below 128, while as unsigned it is 229 and fails.
    for (const char c : name)
        EXPECT_TRUE(static_cast<unsigned char>(c) < 128) << name;
}

// The loopback interface's name as the system gives it ("Loopback
// Pseudo-Interface 1" on Windows, the host's under Wine).
std::string LoopbackName()
{
    // GetIfTable2 allocates the table and FreeMibTable must release it, so the alias is copied
    // into name first. The loop stops at the first loopback interface with a non-empty alias; an
    // empty result means none was found or the call failed.
    MIB_IF_TABLE2* table = nullptr;
    if (GetIfTable2(&table) != NO_ERROR || !table)
        return {};
    std::string name;
    for (ULONG i = 0; i < table->NumEntries && name.empty(); ++i)
        if (table->Table[i].Type == IF_TYPE_SOFTWARE_LOOPBACK)
            name = platform::Utf8FromWide(table->Table[i].Alias);
    FreeMibTable(table);
    return name;
}

// Sends `count` bytes to itself over a loopback TCP connection.
bool SendOverLoopback(std::size_t count)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    bool sent = false;
    SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    SOCKET accepted = INVALID_SOCKET;
    // The port stays zero, so bind picks a free one; getsockname then writes it into address, and
    // connect needs it from there. That fixes the order of the calls below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // One thread can play both ends because listen has a queue: connect completes against it
    // before accept is called.
    if (server != INVALID_SOCKET && client != INVALID_SOCKET
        && bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(server, 1) == 0
        && getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) == 0
        && connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && (accepted = accept(server, nullptr, nullptr)) != INVALID_SOCKET) {
        const std::vector<char> block(64 * 1024, 'v');
        std::vector<char> in(block.size());
        std::size_t done = 0;
        while (done < count) {
            const int n = send(client, block.data(), static_cast<int>(block.size()), 0);
            if (n <= 0)
                break;
            // Each block is read back whole before the next is sent. Without that the socket
            // buffers would fill and send would block for good, as no other thread reads. recv may
            // return less than was asked for, hence the loop.
            for (int got = 0; got < n;) {
                const int r = recv(accepted, in.data(), static_cast<int>(in.size()), 0);
                if (r <= 0)
                    break;
                got += r;
            }
            done += static_cast<std::size_t>(n);
        }
        sent = done >= count;
    }
    // Reached on success and failure alike; sockets that were never opened are skipped, and the
    // rest are closed before WSACleanup ends the use of Winsock.
    for (SOCKET s : {accepted, client, server})
        if (s != INVALID_SOCKET)
            closesocket(s);
    WSACleanup();
    return sent;
}

// The core tests (activity_sources_test) see the counters answer; here they
// count what really passed.
TEST(WindowsCounters, TrafficOverLoopbackIsCountedOnItAndAnUnknownInterfaceIsNothing)
{
    platform::NetworkTraffic& traffic = platform::systemNetworkTraffic();
    EXPECT_FALSE(traffic.bytes("没有这个网卡").has_value());

    const std::string loopback = LoopbackName();
    ASSERT_FALSE(loopback.empty()) << "no loopback interface in the system's table";
    const std::optional<std::uint64_t> before = traffic.bytes(loopback);
    ASSERT_TRUE(before.has_value()) << loopback;
    // 4 MiB, 4194304 bytes, which is 64 rounds when each send takes a full 64 KiB block.
    const std::size_t count = 4 * 1024 * 1024;
    ASSERT_TRUE(SendOverLoopback(count));
    const std::optional<std::uint64_t> after = traffic.bytes(loopback);
    ASSERT_TRUE(after.has_value());
    // In and out together: each byte passes the interface at least once.
    EXPECT_GE(*after, *before + count) << loopback;
}

TEST(WindowsCounters, ProcessorTimeGrowsWithWorkAndBusyIsAShareOfTheTotal)
{
    platform::ProcessorUsage& usage = platform::systemProcessorUsage();
    const std::optional<platform::ProcessorTimes> first = usage.read();
    ASSERT_TRUE(first.has_value());
    EXPECT_LE(first->busy, first->total);
    EXPECT_GE(first->cores, 1u);

    // Work until the system's counters move; they advance in ticks.
    std::optional<platform::ProcessorTimes> later;
    // volatile keeps the compiler from dropping the additions, whose result nobody uses; without
    // them no processor time would be spent.
    volatile std::uint64_t sink = 0;
    // Ends as soon as both counters have moved. The limit of 2000 rounds turns counters that stand
    // still into a failed check below instead of an endless loop.
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 1000000; ++i)
            sink = sink + static_cast<std::uint64_t>(i);
        later = usage.read();
        if (later && later->busy > first->busy && later->total > first->total)
            break;
    }
    ASSERT_TRUE(later.has_value());
    EXPECT_GT(later->busy, first->busy);
    EXPECT_GT(later->total, first->total);
    // The load is the growth of busy over the growth of total: 30 of 120 is a quarter. Growth of
    // busy beyond that of total would give more than the whole.
    EXPECT_LE(later->busy - first->busy, later->total - first->total);
    EXPECT_EQ(later->cores, first->cores);
}

}  // namespace
