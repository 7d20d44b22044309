/*
 * Each test damages, empties or locks one of config.ini, d.db3 and monthly.db3 in the test's own
 * folder, and only then opens the window, because the damage has to be there when the files are
 * first read. Complaints about config.ini and d.db3 are looked for in the window's notice, those
 * about monthly.db3 on the monthly page. The file's bytes are then compared with what was there
 * before, so a silent repair or overwrite fails the test. stillWorks() finally runs the timer once
 * through the real controls.
 */
#include "VesperDlgFixture.h"
#include "schedule/SetMonthlyDlg.h"

#include <QCheckBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The window opened on one damaged file at a time: it must say what is
// wrong with which file, leave the file as it was, and go on working.
class BadFilesTest : public VesperDlgTest {
protected:
    // Sound databases are put in place first, so that the one file a test spoils is the only thing
    // wrong.
    void SetUp() override
    {
        VesperDlgTest::SetUp();
        withInstalledActions();
        ASSERT_TRUE(folder_.copyInstalled("monthly.db3"));
    }

    // Needs an open window; the unchecked cast relies on page 2 being the monthly one.
    QString monthlyProblem() { return static_cast<SetMonthlyDlg*>(dialog_->Page(2))->LastProblem(); }

    // A countdown of nothing, run through: the window still carries out
    // the chosen action.
    void stillWorks()
    {
        QCheckBox* countdown = control<QCheckBox>(IDC_COUNTDOWN);
        // Settings with isCountdown=1 open with the box already checked, and a click would then
        // switch back to clock mode.
        if (!countdown->isChecked())
            QTest::mouseClick(countdown, Qt::LeftButton);
        // Zero is due at once, so a single tick() has to end the run and give Start back.
        countdownPicker()->setTime(QTime(0, 0, 0));
        QTest::mouseClick(start(), Qt::LeftButton);
        tick();
        EXPECT_FALSE(dialog_->IsLoopRunning());
        EXPECT_TRUE(start()->isEnabled());
    }
};

TEST_F(BadFilesTest, SettingsOfRandomBytes)
{
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(20261215);
    for (char& byte : noise)
        byte = static_cast<char>(generator.bounded(256));
    ASSERT_TRUE(folder_.write("config.ini", noise));
    open();
    EXPECT_TRUE(dialog_->NoticeText().contains("config.ini"));
    EXPECT_TRUE(dialog_->NoticeText().contains("损坏"));
    EXPECT_EQ(folder_.read("config.ini"), noise);
    EXPECT_EQ(countdownPicker()->time(), QTime(0, 45, 0));
    stillWorks();
}

TEST_F(BadFilesTest, SettingsWithVeryLongLinesAndValues)
{
    const QByteArray longValue(200000, '7');
    // Two characters of three UTF-8 bytes each, 50000 times: 300000 bytes, which the tab must show
    // as 100000 characters.
    const QByteArray longCaption = QByteArray("按天").repeated(50000);
    // isCountdown stands last, so finding it checked proves that reading went on past all the long
    // lines.
    const QByteArray content = "[Global]\nTAB0=" + longCaption + "\nCountdownTimeM=" + longValue + "\n"
        + QByteArray(100000, ';') + "\nisCountdown=1\n";
    ASSERT_TRUE(folder_.write("config.ini", content));
    open();
    // The caption is read whole; the number is no minute of an hour.
    EXPECT_EQ(tabs()->tabText(0).size(), longCaption.size() / 3 * 1);
    EXPECT_TRUE(dialog_->NoticeText().contains("CountdownTimeM="));
    // The notice names the bad key but must not carry its 200000 digits along.
    EXPECT_LT(dialog_->NoticeText().size(), 1000);
    EXPECT_EQ(folder_.read("config.ini"), content);
    EXPECT_TRUE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    stillWorks();
}

TEST_F(BadFilesTest, ASettingsFileThatRefusesWritesIsToldAtTheClick)
{
    const QByteArray content = "[Global]\nIsForceClose=0\n";
    ASSERT_TRUE(folder_.write("config.ini", content));
    ASSERT_TRUE(QFile::setPermissions(folder_.file("config.ini"), QFileDevice::ReadOwner));
    open();
    // Reading still works, so nothing is reported until the click tries to save.
    EXPECT_TRUE(dialog_->NoticeText().isEmpty());
    QTest::mouseClick(control<QCheckBox>(IDC_FORCE_CLOSE), Qt::LeftButton);
    EXPECT_TRUE(dialog_->NoticeText().contains("config.ini"));
    EXPECT_TRUE(dialog_->NoticeText().contains("没有保存"));
    EXPECT_EQ(folder_.read("config.ini"), content);
    stillWorks();
}

TEST_F(BadFilesTest, ActionsThatAreNoDatabase)
{
    const QByteArray junk = QByteArray("this was never a database ").repeated(100);
    QFile::remove(folder_.file("d.db3"));
    ASSERT_TRUE(folder_.write("d.db3", junk));
    open();
    EXPECT_TRUE(dialog_->NoticeText().contains("d.db3"));
    EXPECT_TRUE(dialog_->NoticeText().contains("不是数据库"));
    EXPECT_EQ(actions()->count(), 0);
    EXPECT_EQ(folder_.read("d.db3"), junk);
    stillWorks();
    // With an empty action list the finished countdown has nothing to carry out.
    EXPECT_TRUE(power_.calls.empty());
}

TEST_F(BadFilesTest, ActionsWithoutTheirTable)
{
    QFile::remove(folder_.file("d.db3"));
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("create table actions_of_old (name text)").Release();
    }
    const QByteArray before = folder_.read("d.db3");
    open();
    EXPECT_TRUE(dialog_->NoticeText().contains("d.db3"));
    EXPECT_TRUE(dialog_->NoticeText().contains("数据表"));
    EXPECT_EQ(folder_.read("d.db3"), before);
    stillWorks();
}

TEST_F(BadFilesTest, AnEmptyMonthlyDatabase)
{
    QFile::remove(folder_.file("monthly.db3"));
    // SQLite accepts a file of zero bytes as an empty database, so the trouble is the missing
    // tables, not the opening.
    ASSERT_TRUE(folder_.write("monthly.db3", QByteArray()));
    open();
    EXPECT_TRUE(monthlyProblem().contains("monthly.db3"));
    EXPECT_EQ(folder_.read("monthly.db3"), QByteArray());
    stillWorks();
}

TEST_F(BadFilesTest, AMonthlyDatabaseLockedByAnotherProgram)
{
    // Another program holds the file in the middle of a write.
    QProcess holder;
    // isolation_level=None leaves transactions to the script's own "begin exclusive"; the blocking
    // read of stdin then keeps the lock.
    holder.start("/usr/bin/python3",
                 {"-c", "import sqlite3, sys\n"
                        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                        "c.execute('begin exclusive')\n"
                        "print('locked', flush=True)\n"
                        "sys.stdin.read()\n",
                  folder_.file("monthly.db3")});
    ASSERT_TRUE(holder.waitForStarted());
    // Without waiting for the flushed line, the window could open before the lock is taken.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    const QByteArray before = folder_.read("monthly.db3");

    open();
    EXPECT_TRUE(monthlyProblem().contains("monthly.db3"));
    EXPECT_TRUE(monthlyProblem().contains("锁定"));
    stillWorks();

    // End of input lets the script exit; its transaction wrote nothing, so the bytes must be
    // unchanged.
    holder.closeWriteChannel();
    holder.waitForFinished();
    EXPECT_EQ(folder_.read("monthly.db3"), before);
}

}  // namespace
