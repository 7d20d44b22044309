/*
 * Drives the main window through its controls over a temporary folder, with fakes for power,
 * program starts and the clock, and checks what is shown, stored and carried out. Settings and the
 * action database are put in place before open(), because the window reads them there. tick()
 * stands for the window's timer at 100 ms a step, so a test decides how much time passes. The
 * first tests cover opening, storing choices and adding programs; VesperLoopTest then runs
 * countdowns and VesperClockTest the daily moment, both on the fixture's dialog_, power_ and
 * folder_.
 */
#include "VesperDlgFixture.h"
#include "schedule/SchedulePage.h"
#include "app/VesperDlg.h"
#include "controls/ComboBoxSuper.h"
#include "controls/StaticCounter.h"
#include "controls/XTabCtrl.h"
#include "schedule/AppContext.h"
#include "storage/CppSQLite3.h"
#include "support/FakeClock.h"
#include "support/FakeServices.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

// Without stored values the window opens in time mode, so 23:00 can be edited and the 45 minutes
// are greyed. The notice is empty, since a missing file is an ordinary first start and not damage.
TEST_F(VesperDlgTest, OpensWithTheDefaultsWhenNoSettingsFileExists)
{
    withInstalledActions();
    open();
    EXPECT_EQ(countdownPicker()->time(), QTime(0, 45, 0));
    EXPECT_EQ(shutdownPicker()->time(), QTime(23, 0, 0));
    EXPECT_TRUE(shutdownPicker()->isEnabled());
    EXPECT_FALSE(countdownPicker()->isEnabled());
    EXPECT_FALSE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(IDC_FORCE_CLOSE)->isChecked());
    EXPECT_EQ(actions()->count(), 8);
    EXPECT_EQ(actions()->currentIndex(), 0);
    EXPECT_EQ(dialog_->CurrentPage(), 0);
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    EXPECT_TRUE(display()->isHidden());
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(dialog_->NoticeText().isEmpty());
    // Opening writes nothing.
    EXPECT_FALSE(QFile::exists(folder_.file("config.ini")));
}

// The stored values differ from the defaults, so a key that was not read would show: 1:02:03
// against 0:45:00, and 6:30:15 against 23:00:00.
TEST_F(VesperDlgTest, OpensFromStoredSettings)
{
    withInstalledActions();
    withSettings("[Global]\nCountdownTimeH=1\nCountdownTimeM=2\nCountdownTimeS=3\n"
                 "AutoShutdownTimeH=6\nAutoShutdownTimeM=30\nAutoShutdownTimeS=15\n"
                 "IsForceClose=1\nisCountdown=1\nCurrentAction=2\n");
    open();
    EXPECT_EQ(countdownPicker()->time(), QTime(1, 2, 3));
    EXPECT_EQ(shutdownPicker()->time(), QTime(6, 30, 15));
    EXPECT_TRUE(control<QCheckBox>(IDC_FORCE_CLOSE)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    EXPECT_TRUE(countdownPicker()->isEnabled());
    EXPECT_FALSE(shutdownPicker()->isEnabled());
    EXPECT_TRUE(app_.IsCountdown());
    // Countdown mode stored at start greys the tabs, as a click on the box
    // does.
    EXPECT_TRUE(allTabsEnabled(false));
    EXPECT_EQ(actions()->currentIndex(), 2);
}

// Numbers out of range go to the nearest limit and text to zero: hour 30 opens as 23, minute 75 as
// 59, and -5, -1 and abc as 0. A box is not ticked by yes or by 2.
TEST_F(VesperDlgTest, OddStoredValuesOpenAsTheirSafeReading)
{
    withInstalledActions();
    withSettings("[Global]\nCountdownTimeH=30\nCountdownTimeM=-5\nCountdownTimeS=abc\n"
                 "AutoShutdownTimeH=-1\nAutoShutdownTimeM=75\n"
                 "IsForceClose=yes\nisCountdown=2\nCurrentAction=12\nTABSel=7\n");
    open();
    EXPECT_EQ(countdownPicker()->time(), QTime(23, 0, 0));
    EXPECT_EQ(shutdownPicker()->time(), QTime(0, 59, 0));
    EXPECT_FALSE(control<QCheckBox>(IDC_FORCE_CLOSE)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(IDC_COUNTDOWN)->isChecked());
    // Entry 12 lies past the eight installed ones, so nothing is selected. Unlike the times, this
    // is left out of the notice.
    EXPECT_EQ(actions()->currentIndex(), -1);
    // The user is told which stored values could not be used as they are.
    const QString notice = dialog_->NoticeText();
    EXPECT_TRUE(notice.contains("config.ini"));
    for (const char* shown : {"CountdownTimeH=30", "CountdownTimeM=-5", "CountdownTimeS=abc", "AutoShutdownTimeM=75"})
        EXPECT_TRUE(notice.contains(shown)) << shown;
    // A tab that does not exist is kept, and the user told what it means.
    EXPECT_TRUE(notice.contains("TABSel=7"));
    // CurrentPage() returns the stored number even where no such page exists, so code that uses it
    // as an index must allow for that.
    EXPECT_EQ(dialog_->CurrentPage(), 7);
    EXPECT_FALSE(notice.contains("CurrentAction"));
}

// The stored values are read while the window is still open, so saving them only on closing would
// fail here.
TEST_F(VesperDlgTest, EveryChoiceIsWrittenTheMomentItIsMade)
{
    withInstalledActions();
    open();

    // Time mode greys this picker, so the test enables it by hand instead of changing the mode.
    countdownPicker()->setEnabled(true);
    countdownPicker()->setTime(QTime(2, 15, 30));
    // One change of the picker writes three keys, as plain numbers without padding.
    EXPECT_EQ(setting("Global", "CountdownTimeH"), "2");
    EXPECT_EQ(setting("Global", "CountdownTimeM"), "15");
    EXPECT_EQ(setting("Global", "CountdownTimeS"), "30");

    shutdownPicker()->setTime(QTime(7, 5, 0));
    EXPECT_EQ(setting("Global", "AutoShutdownTimeH"), "7");
    EXPECT_EQ(setting("Global", "AutoShutdownTimeM"), "5");
    EXPECT_EQ(setting("Global", "AutoShutdownTimeS"), "0");

    QCheckBox* force = control<QCheckBox>(IDC_FORCE_CLOSE);
    QTest::mouseClick(force, Qt::LeftButton);
    EXPECT_EQ(setting("Global", "IsForceClose"), "1");
    QTest::mouseClick(force, Qt::LeftButton);
    EXPECT_EQ(setting("Global", "IsForceClose"), "0");

    actions()->setCurrentIndex(3);
    EXPECT_EQ(setting("Global", "CurrentAction"), "3");
}

// The two pickers exclude each other: the mode enables one and greys the other. The schedule tabs
// belong to time mode and follow it too.
TEST_F(VesperDlgTest, SwitchingTheModeSetsPickersTabsAndTheStoredMode)
{
    withInstalledActions();
    open();
    QCheckBox* countdown = control<QCheckBox>(IDC_COUNTDOWN);

    QTest::mouseClick(countdown, Qt::LeftButton);
    EXPECT_EQ(setting("Global", "isCountdown"), "1");
    EXPECT_TRUE(app_.IsCountdown());
    EXPECT_TRUE(countdownPicker()->isEnabled());
    EXPECT_FALSE(shutdownPicker()->isEnabled());
    EXPECT_TRUE(allTabsEnabled(false));

    QTest::mouseClick(countdown, Qt::LeftButton);
    EXPECT_EQ(setting("Global", "isCountdown"), "0");
    EXPECT_FALSE(app_.IsCountdown());
    EXPECT_FALSE(countdownPicker()->isEnabled());
    EXPECT_TRUE(allTabsEnabled(true));
}

// A plain QDialog closes on Escape and may press its default button on Enter, which here could
// start a timer that ends in a power-off. The stored second is a length that can start, so such a
// press would show in IsLoopRunning().
TEST_F(VesperDlgTest, EnterAndEscapeNeitherCloseTheWindowNorPressAButton)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=0\nCountdownTimeS=1\n");
    open().show();
    for (QWidget* target : {static_cast<QWidget*>(dialog_.get()), static_cast<QWidget*>(start()),
                            static_cast<QWidget*>(countdownPicker())}) {
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(target, static_cast<Qt::Key>(key));
    }
    EXPECT_TRUE(dialog_->isVisible());
    // QDialog::Rejected is 0 as well, so this rules out an accept; the check that the window is
    // visible is what rules out Escape.
    EXPECT_EQ(dialog_->result(), 0);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(power_.calls.empty());
}

// SQLite by default creates a missing file when it opens it. An empty d.db3 left that way would
// hide at the next start that the installed one is missing, so its absence is checked too.
TEST_F(VesperDlgTest, AMissingActionDatabaseIsToldAndCreatesNothing)
{
    open();
    EXPECT_EQ(actions()->count(), 0);
    EXPECT_TRUE(dialog_->NoticeText().contains("d.db3"));
    EXPECT_FALSE(QFile::exists(folder_.file("d.db3")));
}

TEST_F(VesperDlgTest, AnActionDatabaseWithoutItsTableIsToldAndTheWindowStillWorks)
{
    {
        // The inner scope ends this connection before the window opens the same file. What remains
        // is a readable database that lacks the action table.
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("create table something (x text)").Release();
    }
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=0\nCountdownTimeS=1\n");
    open();
    EXPECT_TRUE(dialog_->NoticeText().contains("d.db3"));
    QTest::mouseClick(start(), Qt::LeftButton);
    // Ten ticks cover the whole stored second, so an action that was wrongly chosen would have
    // been carried out by now.
    tick(10);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_TRUE(start()->isEnabled());
}

// A program's file name: Windows tells a program by its ".exe".
QString ProgramName(QString name)
{
#ifdef _WIN32
    // On Windows backup job.sh becomes backup job.exe and tool becomes tool.exe; elsewhere the
    // name is returned unchanged.
    if (name.endsWith(QLatin1String(".sh")))
        name.chop(3);
    name += QLatin1String(".exe");
#endif
    return name;
}

// Answers the next modal dialog: a file dialog gets `path`, a message box
// is closed with its default button.
void answerNextDialog(const QString& path, QString* messageText = nullptr)
{
    // Call this before the click that opens the dialog: the click does not return until the dialog
    // is closed, and the timer runs in the dialog's own event loop. messageText is written from
    // there, so it must outlive the click.
    QTimer::singleShot(0, [path, messageText] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(path);
            // QFileDialog declares accept() protected. The call through QDialog is allowed and,
            // being virtual, still reaches the file dialog's own version.
            static_cast<QDialog*>(files)->accept();
            // The message box comes after the insert.
            QTimer::singleShot(0, [messageText] {
                // The cast gives null when no message box is up, as when the window refuses the
                // file and says so in its notice; then there is nothing to close.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    if (messageText)
                        *messageText = box->text();
                    box->accept();
                }
                // A file dialog that refused the file stays open: the case
                // fails instead of waiting for ever.
                QTimer::singleShot(0, [] {
                    if (auto* still = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                        ADD_FAILURE() << "the file dialog did not take the file";
                        static_cast<QDialog*>(still)->reject();
                    }
                });
            });
        } else if (modal) {
            modal->close();
        }
    });
}

// The apostrophe would break an SQL statement put together as text, so it tests that the name is
// passed as a value. The inner dot tests that just the last suffix is dropped, which leaves it's
// my tool.v2.
TEST_F(VesperDlgTest, AddingAProgramStoresItAndListsItWithTheProgramImage)
{
    withInstalledActions();
    withSettings("[Message]\nHaveBeenInsertAction=已添加\n");
    const QString program = folder_.file(ProgramName("it's my tool.v2.sh"));
    ASSERT_TRUE(folder_.write(ProgramName("it's my tool.v2.sh"), "#!/bin/sh\nexit 0\n"));
    // A newly written file has no execute permission, and outside Windows no .exe ending marks it
    // as a program.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    open();

    QString shown;
    answerNextDialog(program, &shown);
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);

    EXPECT_EQ(shown, "已添加");
    ASSERT_EQ(actions()->count(), 9);
    // The installed entries take positions 0 to 7, so the new one is at 8. The selection stays at
    // 0: adding a program does not choose it.
    EXPECT_EQ(actions()->itemText(8), "it's my tool.v2");
    ASSERT_TRUE(actions()->EntryRecord(8));
    EXPECT_EQ(actions()->EntryRecord(8)->imageIndex, 6);
    EXPECT_EQ(actions()->currentIndex(), 0);

    CppSQLite3DB db;
    db.Open(folder_.filePath("d.db3"));
    // A second connection reads the row back, so it must be in the file and not just in the
    // window's list.
    CppSQLite3Query row = db.Query("select * from action where aname = ?", {"it's my tool.v2"});
    ASSERT_FALSE(row.IsAtEnd());
    EXPECT_EQ(row.TextOf("run").value_or(""), program.toStdString());
    EXPECT_FALSE(row.TextOf("description").has_value());
}

// A QComboBox selects the first item put into an empty list by itself. Here that would choose a
// program the user has merely added, so -1 has to survive the insert.
TEST_F(VesperDlgTest, AddingToAnEmptyListSelectsNothing)
{
    withInstalledActions();
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("delete from action").Release();
    }
    const QString program = folder_.file(ProgramName("tool"));
    ASSERT_TRUE(folder_.write(ProgramName("tool"), "#!/bin/sh\n"));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    open();
    EXPECT_EQ(actions()->currentIndex(), -1);
    answerNextDialog(program);
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    ASSERT_EQ(actions()->count(), 1);
    EXPECT_EQ(actions()->currentIndex(), -1);
}

// The table ends with ten rows but the list with nine, because the window never read the row for
// elsewhere. The image must go to the entry's place in the list, 8, and not to a place worked out
// from the table.
TEST_F(VesperDlgTest, TheNewEntryTakesTheProgramImageByItsOwnPosition)
{
    withInstalledActions();
    open();
    // The table grows behind the window's back after it was filled.
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        db.Query("insert into action (aname, run) values ('elsewhere', '/bin/true')").Release();
    }
    const QString program = folder_.file(ProgramName("tool"));
    ASSERT_TRUE(folder_.write(ProgramName("tool"), "#!/bin/sh\n"));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    answerNextDialog(program);
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    ASSERT_EQ(actions()->count(), 9);
    EXPECT_EQ(actions()->EntryRecord(8)->imageIndex, 6);
}

// The file exists, so the file dialog accepts it and the refusal comes from the window afterwards.
TEST_F(VesperDlgTest, AFileThatIsNotAProgramIsRefused)
{
    withInstalledActions();
    ASSERT_TRUE(folder_.write("notes.txt", "hello"));
    open();
    answerNextDialog(folder_.file("notes.txt"));
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    EXPECT_EQ(actions()->count(), 8);
    EXPECT_TRUE(dialog_->NoticeText().contains("notes.txt"));
}

class VesperLoopTest : public VesperDlgTest {
protected:
    // The text in extra follows in the same [Global] section and must hold whole lines ending in a
    // newline. The minutes and seconds are pasted in as text.
    void countdownOf(const char* minutes, const char* seconds, const char* extra = "")
    {
        withInstalledActions();
        withSettings(QByteArray("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=") + minutes
                     + "\nCountdownTimeS=" + seconds + "\n" + extra);
        open();
    }
};

// Zero would power off within a tick, before Pause could be reached.
TEST_F(VesperLoopTest, ACountdownOfZeroDoesNotStartAndTheWindowSaysWhy)
{
    countdownOf("0", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    // The notice must show the refused length itself, so the user sees which value to change.
    EXPECT_TRUE(dialog_->NoticeText().contains("0:00:00")) << dialog_->NoticeText().toStdString();
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    // Left free to set a length that can start.
    EXPECT_TRUE(countdownPicker()->isEnabled());
    tick(50);
    EXPECT_TRUE(power_.calls.empty());
}

// While counting, the display shows one millisecond less than what is left: 1000 - 100 = 900 ms
// appears as .899, and after nine ticks 100 ms as .099. Start itself shows the full second.
TEST_F(VesperLoopTest, CountdownOfOneSecondFiresOnTheTenthTickWithForce)
{
    countdownOf("0", "1", "IsForceClose=1\nCurrentAction=1\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(display()->ShownText(), "00:00:01.000");
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_TRUE(pause()->isEnabled());
    EXPECT_TRUE(allTabsEnabled(false));
    tick();
    EXPECT_EQ(display()->ShownText(), "00:00:00.899");
    tick(8);
    EXPECT_EQ(display()->ShownText(), "00:00:00.099");
    EXPECT_TRUE(power_.calls.empty());
    tick();
    EXPECT_EQ(power_.calls, std::vector<std::string>{"restart force"});
    // The tick that fires leaves the digits as they were, so the display does not reach zero.
    EXPECT_EQ(display()->ShownText(), "00:00:00.099");
    // Countdown done: the tabs stay as Start left them.
    EXPECT_TRUE(allTabsEnabled(false));
}

// Pause drops the count instead of holding it. Twelve ticks leave 5000 - 1200 = 3800 ms, shown as
// 03.799, and those digits stay in view until the next Start shows the full five seconds.
TEST_F(VesperLoopTest, PauseThenStartCountsFromTheFullLengthAgain)
{
    countdownOf("0", "5");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(12);
    EXPECT_EQ(display()->ShownText(), "00:00:03.799");
    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_FALSE(dialog_->IsLoopRunning());
    EXPECT_TRUE(start()->isEnabled());
    EXPECT_FALSE(pause()->isEnabled());
    // Countdown mode keeps the schedule tabs greyed.
    EXPECT_TRUE(allTabsEnabled(false));
    EXPECT_EQ(display()->ShownText(), "00:00:03.799");
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(display()->ShownText(), "00:00:05.000");
    tick();
    EXPECT_EQ(display()->ShownText(), "00:00:04.899");
}

TEST_F(VesperLoopTest, WhileCountingTheDisplayCoversThePickerWholeAndPauseHasTheFocus)
{
    countdownOf("45", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(3);
    EXPECT_EQ(dialog_->focusWidget(), pause());

    // Nothing of the picker, frame or arrows, shows around the digits:
    // every pixel where it sits is the display's black or a segment.
    const QImage window = dialog_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The count of lit pixels below uses display[1], so the order of the colours matters.
    const QList<QRgb> display = {qRgb(0, 0, 0), qRgb(100, 255, 100), qRgb(33, 85, 33)};
    // geometry() is relative to the picker's parent but is used as a position in the grabbed
    // image. This needs the picker to sit directly in the dialog and one image pixel for each unit
    // of geometry.
    const QRect picker = countdownPicker()->geometry();
    int foreign = 0, lit = 0;
    for (int y = picker.top(); y <= picker.bottom(); ++y)
        for (int x = picker.left(); x <= picker.right(); ++x) {
            foreign += display.contains(window.pixel(x, y)) ? 0 : 1;
            lit += window.pixel(x, y) == display[1] ? 1 : 0;
        }
    EXPECT_EQ(foreign, 0);
    // A plain black rectangle would pass the check on foreign pixels, so lit ones are required as
    // well.
    EXPECT_GT(lit, 100);
}

// Both pickers are locked, not just the one in use, so what the window shows stays what the timer
// was started with.
TEST_F(VesperLoopTest, WhileTheTimerRunsNothingThatDefinesItCanBeChanged)
{
    countdownOf("1", "0");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(3);
    auto* countdownBox = control<QCheckBox>(IDC_COUNTDOWN);
    auto* forceBox = control<QCheckBox>(IDC_FORCE_CLOSE);
    for (QWidget* locked : std::initializer_list<QWidget*>{countdownBox, forceBox, countdownPicker(), shutdownPicker(),
                                                            actions(), control<QWidget>(IDC_TRIGGER_KIND)})
        EXPECT_FALSE(locked->isEnabled()) << locked->metaObject()->className();
    EXPECT_TRUE(allTabsEnabled(false));
    EXPECT_FALSE(dialog_->Page(0)->isEnabled());

    // A click on the greyed box does nothing: the countdown runs on.
    QTest::mouseClick(countdownBox, Qt::LeftButton);
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_TRUE(countdownBox->isChecked());
    EXPECT_EQ(setting("Global", "isCountdown"), "1");

    QTest::mouseClick(pause(), Qt::LeftButton);
    EXPECT_TRUE(countdownBox->isEnabled());
    EXPECT_TRUE(countdownPicker()->isEnabled());
    // The length is taken from the picker again at Start: ten minutes now, not the one minute the
    // window opened with.
    countdownPicker()->setTime(QTime(0, 10, 0));
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(display()->ShownText(), "00:10:00.000");
}

// QCheckBox::toggle() emits toggled but not clicked, so a handler tied to clicks would miss it.
// Storage, choices and pickers must follow the state of the box.
TEST_F(VesperLoopTest, TheBoxesFollowTheirStateHoweverItChanged)
{
    countdownOf("1", "0");
    // From the keyboard, as a screen reader or the space bar changes them.
    auto* forceBox = control<QCheckBox>(IDC_FORCE_CLOSE);
    auto* countdownBox = control<QCheckBox>(IDC_COUNTDOWN);
    forceBox->setFocus();
    QTest::keyClick(forceBox, Qt::Key_Space);
    EXPECT_EQ(setting("Global", "IsForceClose"), "1");
    EXPECT_TRUE(dialog_->Choices().Force());
    countdownBox->toggle();
    EXPECT_EQ(setting("Global", "isCountdown"), "0");
    EXPECT_FALSE(dialog_->Choices().IsCountdown());
    EXPECT_TRUE(shutdownPicker()->isEnabled());
    EXPECT_FALSE(countdownPicker()->isEnabled());

    auto* login = control<QCheckBox>(IDC_RUN_AT_LOGIN);
    login->toggle();
    EXPECT_TRUE(autostart_.isEnabled()) << "the entry is written, not only the box ticked";
    login->toggle();
    EXPECT_FALSE(autostart_.isEnabled());
}

// The fake refuses the action with the text in failWith. That text has to reach the notice, and
// Start must be free for another try.
TEST_F(VesperLoopTest, AFailedActionIsToldAndTheWindowGoesOn)
{
    countdownOf("0", "1");
    power_.failWith = "not allowed";
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    EXPECT_TRUE(dialog_->NoticeText().contains("not allowed"));
    EXPECT_TRUE(start()->isEnabled());
}

TEST_F(VesperLoopTest, ProgramsAreStartedAndIdleEntriesDoNothing)
{
    withInstalledActions();
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        // Ids 6 to 8 are the program's own; programs have ids from 9 on.
        db.Query("insert into action (id, aname, run) values (9, 'editor', '/usr/bin/my editor')").Release();
    }
    // CurrentAction is a position in the list and not an id: 8 is the ninth entry, the row with id
    // 9 inserted above. The blank in its path tests that the launcher gets the path in one piece.
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=0\nCountdownTimeS=1\nCurrentAction=8\n");
    open();
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    EXPECT_EQ(launcher_.started, std::vector<std::string>{"/usr/bin/my editor"});

    // Entry 5 is one that does nothing. The launcher keeps its record of the first run, so the
    // count must stay at 1.
    actions()->setCurrentIndex(5);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_EQ(launcher_.started.size(), 1u);
}

// This goes the whole way from the file dialog to the launcher, where the test before it inserts
// its row by hand with a fitting id.
TEST_F(VesperLoopTest, AProgramAddedThroughTheWindowIsStartedWhenTheCountdownEnds)
{
    // Ids 7 and 8 are the program's own: the installed table must hand the
    // first added program an id above them.
    countdownOf("0", "1");
    const QString program = folder_.file(ProgramName("backup job.sh"));
    ASSERT_TRUE(folder_.write(ProgramName("backup job.sh"), "#!/bin/sh\n"));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    answerNextDialog(program);
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    ASSERT_EQ(actions()->count(), 9);

    actions()->setCurrentIndex(8);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    EXPECT_EQ(launcher_.started, std::vector<std::string>{program.toStdString()});
    EXPECT_TRUE(power_.calls.empty());
}

// Entry 40 lies past the end of the list, so nothing is selected. Falling back to entry 0 would
// power off unasked; a notice and no call are expected instead.
TEST_F(VesperLoopTest, NoSelectedEntryCarriesNothingOutAndSaysSo)
{
    countdownOf("0", "1", "CurrentAction=40\n");
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_FALSE(dialog_->NoticeText().isEmpty());
    EXPECT_TRUE(start()->isEnabled());
}

// Runs the loop in time mode on the fixture's fake clock around 23:00:00, to see on which tick the
// action comes and what the display shows meanwhile.
class VesperClockTest : public VesperDlgTest {
protected:
    // The value in dailyType is the rule stored under [Daily], which decides whether the clock's
    // day is allowed.
    void clockAt(const QByteArray& dailyType)
    {
        withInstalledActions();
        withSettings("[Global]\nAutoShutdownTimeH=23\nAutoShutdownTimeM=0\nAutoShutdownTimeS=0\n"
                     "[Daily]\nType=" + dailyType + "\n");
        open();
    }

    // Runs the loop from 22:59:59.500 to 23:00:01.500 of the clock's day.
    int runThroughTheMoment(std::vector<QString>& shown)
    {
        // The date is kept and just the time of day moved, so the rule judges the day the clock
        // already has.
        clock_.set(clock_.localTime().wYear, clock_.localTime().wMonth, clock_.localTime().wDay, 22, 59, 59, 500);
        QTest::mouseClick(start(), Qt::LeftButton);
        // -1 means that nothing was carried out. Otherwise it is the index of the first tick that
        // fired; later ones are not recorded, so a caller also checks the size of power_.calls.
        int firedAt = -1;
        // Twenty ticks make two seconds. One text is appended to shown for each tick, so it must
        // come in empty for its indices to match the ticks.
        for (int i = 0; i < 20; ++i) {
            const size_t before = power_.calls.size();
            tick();
            shown.push_back(display()->ShownText());
            if (power_.calls.size() != before && firedAt < 0)
                firedAt = i;
        }
        return firedAt;
    }
};

// From 59.500 tick 0 brings .600, tick 3 .900 and tick 4 exactly 23:00:00.000, where the action
// comes. Ticks 4 to 13 lie within that second and tick 14 is 23:00:01.000. A single call over all
// of them shows that the moment fires once, however many ticks fall into it.
TEST_F(VesperClockTest, FiresOnceAtTheConfiguredSecondOfAnAllowedDay)
{
    clockAt("No67");
    std::vector<QString> shown;
    EXPECT_EQ(runThroughTheMoment(shown), 4);
    EXPECT_EQ(power_.calls.size(), 1u);
    EXPECT_EQ(shown[3], "22:59:59.900");
    // Frozen through the second 23:00:00, running again after it.
    for (int i = 4; i < 14; ++i)
        EXPECT_EQ(shown[i], "22:59:59.900") << i;
    EXPECT_EQ(shown[14], "23:00:01.000");
    // The loop runs on for the next allowed day, and the buttons say so.
    EXPECT_TRUE(dialog_->IsLoopRunning());
    EXPECT_FALSE(start()->isEnabled());
    EXPECT_TRUE(pause()->isEnabled());
}

// The display stands still through the second here too, although nothing is carried out. The
// freeze therefore depends on the configured moment and not on the rule's answer.
TEST_F(VesperClockTest, LetsTheMomentPassOnADayTheRuleRefuses)
{
    clockAt("Only67");
    std::vector<QString> shown;
    EXPECT_EQ(runThroughTheMoment(shown), -1);
    EXPECT_TRUE(power_.calls.empty());
    EXPECT_EQ(shown[13], "22:59:59.900");
    EXPECT_EQ(shown[14], "23:00:01.000");
    EXPECT_FALSE(start()->isEnabled());
}

TEST_F(VesperClockTest, ABrokenMonthlyDatabaseIsToldOnceAndNothingFires)
{
    withInstalledActions();
    withSettings("[Global]\nTABSel=2\n");
    // The file exists but is no SQLite database, a different case from a missing one. TABSel=2
    // opens the page whose plan is kept in it.
    ASSERT_TRUE(folder_.write("monthly.db3", "garbage that is no database at all........"));
    open();
    // This is 50 ms before the default 23:00, as no time is stored. Fifteen ticks run to
    // 23:00:01.450, so the whole second of the moment is passed.
    clock_.set(2025, 12, 15, 22, 59, 59, 950);
    QTest::mouseClick(start(), Qt::LeftButton);
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Vesper - 关机 计划暂时无法读取"));
    tick(15);
    EXPECT_TRUE(power_.calls.empty());
    // The title already reports the unreadable plan at Start and fifteen ticks follow, yet the
    // notice may name the file a single time.
    EXPECT_EQ(dialog_->NoticeText().count("monthly.db3"), 1);
}

}  // namespace
