/*
 * Checks how a launcher file or an executable becomes a stored action, and how such actions enter
 * and leave the window's list. The first half calls the parsing functions directly: command
 * expansion, joining words into the stored text, and reading a whole launcher. The second half
 * drives the real window against a database and settings in the fixture's folder. Rows and
 * settings must be written before open(), and handlers for dialogs and menus must be armed with
 * onNext before the click that opens them, because that click returns only once the nested event
 * loop has ended.
 */
#include "app/ActionListEditor.h"
#include "app/VesperDlgFixture.h"
#include "WindowTestHelpers.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using window_tests::onNext;

namespace {

// ----- What a picked launcher starts -----

struct ExecCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    QString exec;
    QStringList words;
};

class DesktopExecTest : public testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExecTest, GivesTheWordsOfTheCommandWithoutFieldCodes)
{
    // Only %c, %i and %k draw on these three arguments, so one fixed set serves all the cases.
    const std::optional<QStringList> words =
        ExpandDesktopExec(GetParam().exec, "编辑器", "editor-icon", "/usr/share/applications/ed.desktop");
    // Has to be an ASSERT: the next line dereferences the optional.
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(*words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopExecTest,
    testing::Values(ExecCase{"Plain", "gedit", {"gedit"}},
                    ExecCase{"FileAndLinkCodesGo", "gedit %U --new-window %f %F %u", {"gedit", "--new-window"}},
                    ExecCase{"RetiredCodesGo", "app %d %D %n %N %v %m", {"app"}},
                    ExecCase{"CodeInsideAWordGoesAlone", "app --open=%u", {"app", "--open="}},
                    ExecCase{"PercentTwiceIsOnePercent", "app 100%%", {"app", "100%"}},
                    ExecCase{"NameIconAndLocation", "app %i --title %c %k",
                             {"app", "--icon", "editor-icon", "--title", "编辑器", "/usr/share/applications/ed.desktop"}},
                    ExecCase{"QuotedBlanksStayInOneWord", "\"/opt/My Apps/run it\" -x", {"/opt/My Apps/run it", "-x"}},
                    ExecCase{"BackslashKeepsQuoteDollarAndItself", "sh -c \"echo \\\"\\$HOME\\\" \\\\\"",
                             {"sh", "-c", "echo \"$HOME\" \\"}},
                    ExecCase{"ExtraBlanksSplitNothing", "  app    -a\t-b  ", {"app", "-a", "-b"}}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.label); });

// A plain TEST may share the name with the parameterised suite, since that one is registered as
// "Cases/DesktopExecTest".
TEST(DesktopExecTest, AQuoteLeftOpenIsNoCommand)
{
    EXPECT_FALSE(ExpandDesktopExec("\"/opt/app -x", {}, {}, {}).has_value());
}

// Covers blanks, a tab, and double quotes at the start, middle and end of a word, the places where
// quoting is easiest to get wrong.
TEST(CommandLineTextTest, SplitsBackIntoTheSameWords)
{
    // The stored text is split again by the program launcher when the
    // action fires; no shell ever sees it.
    const std::vector<QStringList> cases = {
        {"/usr/bin/app"},
        {"/opt/My Apps/run it", "--title", "two words"},
        {"sh", "-c", "echo \"quoted\" 'single' $HOME; rm -rf ~"},
        {"\"", "\"starts", "ends\"", "mid\"dle", "tab\there"},
    };
    // splitCommand gives meaning to blanks and double quotes only, with three quotes in a row
    // standing for a literal one. Single quotes, $ and ; must therefore pass through as ordinary
    // characters.
    for (const QStringList& words : cases)
        EXPECT_EQ(QProcess::splitCommand(JoinCommandLine(words)), words) << JoinCommandLine(words).toStdString();
    // An empty word is dropped from the text, so three words become two. That is why the round
    // trip above holds none.
    EXPECT_EQ(JoinCommandLine({"app", "", "x"}), "app x");
}

class LauncherFileTest : public testing::Test {
protected:
    // Reads launcher text under a fixed path. The path matters even though the content is handed
    // over directly: its base name "thing" is the name used when the entry gives none, and
    // refusals quote its file name.
    std::optional<ProgramAction> read(const QByteArray& content, QString* errorOut = nullptr)
    {
        QString error;
        const std::optional<ProgramAction> program =
            ProgramFromDesktopEntry(content, "/usr/share/applications/thing.desktop", error);
        if (errorOut)
            *errorOut = error;
        // Checked on each call: either a program comes back or an error is told, never both and
        // never neither.
        EXPECT_EQ(program.has_value(), error.isEmpty());
        return program;
    }
};

TEST_F(LauncherFileTest, TakesTheChineseNameAndTheProgramWithItsFullPath)
{
    // Looked up at run time, because sh lies in different folders on different systems.
    const QString sh = QFileInfo(QStandardPaths::findExecutable("sh")).absoluteFilePath();
    ASSERT_FALSE(sh.isEmpty());
    // The file itself holds \s, the desktop entry escape for a space. The Chinese name must win
    // over the plain one, and the keys of the later action group must not replace those of the
    // main group.
    const std::optional<ProgramAction> program =
        read("[Desktop Entry]\n# a comment\nType=Application\nName=Shell\nName[zh_CN]=命令\\s行\n"
             "Exec=sh -c \"echo hi\" %U\nIcon=sh\n\n[Desktop Action other]\nExec=other\nName=Other\n");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->name, "命令 行");
    // Compared as words, so the test does not depend on how the stored text is quoted.
    EXPECT_EQ(QProcess::splitCommand(program->run), QStringList({sh, "-c", "echo hi"}));
}

TEST_F(LauncherFileTest, AProgramAloneIsStoredAsItsPlainPath)
{
    const QString sh = QFileInfo(QStandardPaths::findExecutable("sh")).absoluteFilePath();
    // Has no Name key, so the name has to come from the launcher's file name without its suffix.
    const std::optional<ProgramAction> program = read("[Desktop Entry]\nType=Application\nExec=" + sh.toUtf8()
                                                      + " %F\n");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->run, sh);
    EXPECT_EQ(program->name, "thing");
}

TEST_F(LauncherFileTest, RefusesWhatStartsNoProgram)
{
    // `told` is what the message must contain: the launcher's file name when the entry itself is
    // unusable, but the program's name when the command reads well and only the program cannot be
    // found.
    const struct {
        const char* content;
        const char* told;
    } cases[] = {
        {"[Desktop Entry]\nType=Link\nURL=https://example.org\nName=Site\n", "thing.desktop"},
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=sh\n", "thing.desktop"},
        {"[Desktop Entry]\nType=Application\nName=Bus only\nDBusActivatable=true\n", "thing.desktop"},
        {"[Desktop Entry]\nType=Application\nExec=no-such-program-of-vesper --x\n", "no-such-program-of-vesper"},
        {"[Desktop Entry]\nType=Application\nExec=\"sh -c\n", "thing.desktop"},
        {"[Other Group]\nType=Application\nExec=sh\n", "thing.desktop"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(read(c.content, &error).has_value()) << c.content;
        EXPECT_TRUE(error.contains(c.told)) << error.toStdString();
    }
}

// ----- The add-program dialog and the list's menu in the window -----

class ActionListWindowTest : public VesperDlgTest {
protected:
    // A row the user added earlier, in the installed table.
    void withUserRows(std::initializer_list<const char*> names)
    {
        // Comes first, since the inserts below need the action table. The installed table holds
        // eight rows, so the first name given here becomes entry 8 of the list.
        withInstalledActions();
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        for (const char* name : names)
            db.Query("insert into action (aname, run) values (?, '/bin/true')", {name}).Release();
    }

    // Asks the database file over a connection of its own, so that a test can tell a row really
    // deleted from an entry merely gone from the list.
    int rowsNamed(const char* name)
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        return db.Query("select count(*) as n from action where aname = ?", {name}).IntOf("n", -1);
    }

    int rows()
    {
        CppSQLite3DB db;
        db.Open(folder_.filePath("d.db3"));
        return db.Query("select count(*) as n from action").IntOf("n", -1);
    }

    // A program of this name; on Windows its file carries ".exe", which is
    // what makes it one there, and the name shown is the same.
    QString executable(QString name, const QByteArray& content = "#!/bin/sh\nexit 0\n")
    {
#ifdef _WIN32
        name += QLatin1String(".exe");
#endif
        EXPECT_TRUE(folder_.write(name, content));
        const QString path = folder_.file(name);
        // The execute bit is what sets this file apart from a plain one such as notes.txt, which
        // the add dialog must leave out.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    // Brings up the menu of entry `item` as a right click does: on the
    // closed list for the entry it shows, in the dropped list otherwise.
    void rightClickEntry(int item)
    {
        // A window that becomes active closes every pop-up menu: the click
        // comes on a window that already is.
        dialog_->activateWindow();
        // An ASSERT in a helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
        if (item == actions()->currentIndex()) {
            const QPoint at = actions()->rect().center();
            // Sent straight to the widget. sendEvent returns after the handler does, so whatever
            // is to act on the menu must be waiting already.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, actions()->mapToGlobal(at));
            QApplication::sendEvent(actions(), &event);
            return;
        }
        actions()->showPopup();
        QAbstractItemView* view = actions()->view();
        // The entry's rectangle is of use only once the list has been laid out and shown.
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
        // visualRect answers in viewport coordinates, so the event goes to the viewport and not to
        // the view around it.
        const QPoint at = view->visualRect(view->model()->index(item, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    }

    // Right-clicks entry `item`, chooses "删除动作" if it can be chosen and
    // answers a question with `answer`. Returns whether the menu item could
    // be chosen; asked_ says whether a question came.
    bool removeThroughMenu(int item, QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        struct State {
            bool enabled = false;
            bool asked = false;
            QPointer<QTimer> question;
        };
        // Shared and captured by value: the handlers run from timers that can outlive this call,
        // when plain locals would be gone.
        auto state = std::make_shared<State>();
        onNext<QMenu>([state, answer](QMenu* menu) {
            QAction* remove = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("删除动作"))
                    remove = action;
            // The menu has to be closed here, or its event loop would keep rightClickEntry from
            // returning.
            if (!remove || !remove->isEnabled()) {
                menu->close();
                return;
            }
            state->enabled = true;
            // Armed before the menu item is clicked, since the question may run its own event loop
            // inside that click.
            state->question = onNext<QMessageBox>([state, answer](QMessageBox* box) {
                state->asked = true;
                box->button(answer)->click();
            });
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
        });
        rightClickEntry(item);
        // If no question came, the watch would still be looking and could answer a later test
        // step's message box. Does nothing when no watch was started.
        window_tests::callOff(state->question);
        asked_ = state->asked;
        // Also false when no menu came up at all, as with a greyed list.
        return state->enabled;
    }

    // Holds the outcome of the latest removeThroughMenu call only.
    bool asked_ = false;
};

// Four things are put in the folder and three must be listed: the executable, the launcher and the
// subfolder, but not the text file.
TEST_F(ActionListWindowTest, TheAddDialogListsProgramsAndLaunchersAndStartsWhereProgramsAre)
{
    withInstalledActions();
    executable("tool");
    ASSERT_TRUE(folder_.write("notes.txt", "not a program"));
    ASSERT_TRUE(folder_.write("editor.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n"));
    ASSERT_TRUE(QDir(folder_.path()).mkdir("more"));
    open();

    QString title, startFolder;
    QList<QUrl> places;
    QStringList listed, clipped;
    // "sidebar" and "listView" are object names inside Qt's own file dialog, so these lookups find
    // nothing in a native one.
    onNext<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        places = dialog->sidebarUrls();
        // Every place reads whole in the side bar.
        if (auto* side = dialog->findChild<QListView*>("sidebar"); side && side->model()) {
            const QFontMetrics metrics(side->font());
            for (int row = 0; row < side->model()->rowCount(); ++row) {
                const QString place = side->model()->index(row, 0).data().toString();
                // A place is cut off when its text and icon together are wider than the side bar's
                // viewport.
                if (side->viewport()->width() < metrics.horizontalAdvance(place) + side->iconSize().width())
                    clipped << place;
            }
        }
        dialog->setDirectory(folder_.path());
        auto* view = dialog->findChild<QListView*>("listView");
        // Three is the number of entries expected. The wait for zero milliseconds afterwards lets
        // events still queued be handled before the rows are read.
        if (view) {
            // The folder is read in the background.
            QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 3; });
            QTest::qWait(0);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        // Leaves without picking, which is why the list must still have its eight entries at the
        // end.
        dialog->reject();
    });
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);

    EXPECT_EQ(title, "Open File");
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(", ").toStdString();
    // Checked only where the folder exists, so that the test also passes on systems laid out
    // differently.
    if (QDir("/usr/bin").exists()) {
        EXPECT_EQ(startFolder, "/usr/bin");
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile("/usr/bin")));
    }
    if (QDir("/usr/share/applications").exists())
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile("/usr/share/applications")));
    listed.sort();
    EXPECT_EQ(listed, QStringList({"editor.desktop", "more", "tool"}));
    EXPECT_EQ(actions()->count(), 8);
}

TEST_F(ActionListWindowTest, APickedLauncherAddsTheProgramItStartsAndThatProgramRuns)
{
    withInstalledActions();
    withSettings("[Global]\nisCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=1\n");
    // The blank in the name makes the path need quotes both in the launcher and in the stored
    // text.
    const QString program = executable("my tool");
    const QByteArray exec = "\"" + program.toUtf8() + "\" --quiet %U";
    ASSERT_TRUE(folder_.write("tool.desktop", "[Desktop Entry]\nType=Application\nName=My Tool\nName[zh_CN]=我的工具\n"
                                              "Exec=" + exec + "\n"));
    open();

    onNext<QFileDialog>([this](QFileDialog* dialog) {
        // Armed ahead of accept(), to answer the message box that comes up while the choice is
        // being handled.
        onNext<QMessageBox>([](QMessageBox* box) { box->accept(); });
        dialog->selectFile(folder_.file("tool.desktop"));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);

    ASSERT_EQ(actions()->count(), 9);
    EXPECT_EQ(actions()->itemText(8), "我的工具");
    EXPECT_EQ(rowsNamed("我的工具"), 1);

    // Chosen and fired, it starts the program with its own argument and
    // without the file codes.
    actions()->setCurrentIndex(8);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit actions()->activated(8);
    QTest::mouseClick(start(), Qt::LeftButton);
    tick(10);
    ASSERT_EQ(launcher_.started.size(), 1u);
    // The launcher's quoted path and "--quiet" come back as two words; %U has left no third one
    // behind.
    EXPECT_EQ(QProcess::splitCommand(QString::fromStdString(launcher_.started[0])), QStringList({program, "--quiet"}));
}

TEST_F(ActionListWindowTest, RemovingTheSelectedUserEntryAsksThenSelectsItsNeighbour)
{
    withUserRows({"mine", "also mine"});
    // Positions count from zero: 8 is "mine", the first entry after the built-in ones, and "also
    // mine" is 9.
    withSettings("[Global]\nCurrentAction=8\n");
    open();
    ASSERT_EQ(actions()->count(), 10);
    ASSERT_EQ(actions()->currentIndex(), 8);

    // Said no to, nothing goes.
    EXPECT_TRUE(removeThroughMenu(8, QMessageBox::No));
    EXPECT_EQ(actions()->count(), 10);
    EXPECT_EQ(rowsNamed("mine"), 1);

    EXPECT_TRUE(removeThroughMenu(8));
    EXPECT_EQ(rowsNamed("mine"), 0);
    ASSERT_EQ(actions()->count(), 9);
    // "also mine" has moved up from 9 to 8, so the selected index and the stored position stay 8
    // though they now mean another action.
    EXPECT_EQ(actions()->itemText(8), "also mine");
    EXPECT_EQ(actions()->currentIndex(), 8);
    EXPECT_EQ(setting("Global", "CurrentAction"), "8");

    // The last entry goes: the one before it is selected, and stored.
    EXPECT_TRUE(removeThroughMenu(8));
    EXPECT_EQ(rows(), 8);
    EXPECT_EQ(actions()->count(), 8);
    // Nothing follows the removed entry this time, so the selection steps back from 8 to 7, the
    // last built-in action.
    EXPECT_EQ(actions()->currentIndex(), 7);
    EXPECT_EQ(actions()->itemText(7), "提醒");
    EXPECT_EQ(setting("Global", "CurrentAction"), "7");
}

TEST_F(ActionListWindowTest, RemovingAnEntryAboveTheSelectionKeepsTheSelectedActionAndItsStoredPosition)
{
    withUserRows({"twin", "twin", "chosen"});
    // The twins are entries 8 and 9, and "chosen" is entry 10.
    withSettings("[Global]\nCurrentAction=10\n");
    open();
    ASSERT_EQ(actions()->itemText(10), "chosen");

    // Of two entries with one name, the one clicked goes.
    EXPECT_TRUE(removeThroughMenu(9));
    // Deleting by name would leave 0 here.
    EXPECT_EQ(rowsNamed("twin"), 1);
    EXPECT_EQ(actions()->count(), 10);
    EXPECT_EQ(actions()->currentText(), "chosen");
    // One entry fewer above it moves "chosen" from 10 to 9. A stored 10 would now point past the
    // end of the list.
    EXPECT_EQ(actions()->currentIndex(), 9);
    EXPECT_EQ(setting("Global", "CurrentAction"), "9");

    // What the settings say is what a fresh start selects.
    dialog_.reset();
    // The old window is destroyed first, so this selection can come only from what was saved.
    open();
    EXPECT_EQ(actions()->currentText(), "chosen");
}

TEST_F(ActionListWindowTest, BuiltInEntriesCannotBeRemoved)
{
    withUserRows({"mine"});
    open();
    // The first and the last of the eight built-in entries, the last being the one right next to
    // the user's own.
    for (int item : {0, 7}) {
        EXPECT_FALSE(removeThroughMenu(item)) << item;
        EXPECT_EQ(actions()->count(), 9);
    }
    EXPECT_EQ(rows(), 9);
    // An entry added in this run can be taken away again at once.
    const QString program = executable("fresh");
    onNext<QFileDialog>([&program](QFileDialog* dialog) {
        onNext<QMessageBox>([](QMessageBox* box) { box->accept(); });
        dialog->selectFile(program);
        static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(control<QPushButton>(IDC_ADD_ACTION), Qt::LeftButton);
    ASSERT_EQ(actions()->count(), 10);
    // Added at the end, after eight built-in entries and "mine", hence position 9.
    EXPECT_TRUE(removeThroughMenu(9));
    EXPECT_EQ(rowsNamed("fresh"), 0);
    EXPECT_EQ(actions()->count(), 9);
}

TEST_F(ActionListWindowTest, TheEntryACountdownRunsForStaysUntilPaused)
{
    withUserRows({"mine"});
    withSettings("[Global]\nisCountdown=1\nCountdownTimeM=5\nCurrentAction=8\n");
    open();
    // Five minutes is far longer than the test takes, so the countdown cannot run out in the
    // middle of it.
    QTest::mouseClick(start(), Qt::LeftButton);
    // The list is greyed while the countdown runs: nothing to remove.
    EXPECT_FALSE(actions()->isEnabled());
    // The result is not looked at; what counts is that no question came and the row is still
    // there.
    removeThroughMenu(8);
    EXPECT_FALSE(asked_);
    EXPECT_EQ(rowsNamed("mine"), 1);
    EXPECT_EQ(actions()->currentText(), "mine");

    QTest::mouseClick(pause(), Qt::LeftButton);
    // The same steps as before now succeed, which shows that the running countdown was what held
    // the entry.
    EXPECT_TRUE(removeThroughMenu(8));
    EXPECT_TRUE(asked_);
    EXPECT_EQ(rowsNamed("mine"), 0);
}

}  // namespace
