#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class CComboBoxSuper;
class CIni;
class CppSQLite3DB;
class QByteArray;
class QFileDialog;
class QFileInfo;
class QPoint;
class QWidget;

// What a picked file adds to the action list: the entry's name and the text
// started when the action fires (a program, or a program with its
// arguments in the form the program launcher splits).
struct ProgramAction {
    QString name;
    QString run;
};

// The action for a picked file: an executable file is added as itself, a
// desktop launcher (".desktop") as the program it starts. Nothing, with
// `error` saying why in words for the user, for anything else.
std::optional<ProgramAction> ProgramFromFile(const QString& path, QString& error);

// The action a desktop launcher starts; `path` is where it was read from.
std::optional<ProgramAction> ProgramFromDesktopEntry(const QByteArray& content, const QString& path,
                                                     QString& error);

// The words of a launcher's Exec value (its string escapes already undone):
// quoting undone, and the field codes that would take files or links
// dropped, since an action is started with none. `name`, `icon` and
// `location` fill %c, %i and %k. Nothing when a quote is left open.
std::optional<QStringList> ExpandDesktopExec(const QString& exec, const QString& name, const QString& icon,
                                             const QString& location);

// Words as one command line that QProcess::splitCommand gives back as the
// same words: quoted where they hold blanks or quotes. Empty words cannot
// be carried and are left out.
QString JoinCommandLine(const QStringList& words);

// Whether the add-program dialog lists the file: programs the user may run
// and desktop launchers.
bool IsListedProgramFile(const QFileInfo& file);

// Whether a row of table action is one of the installed actions, which stay.
bool IsBuiltInAction(long long id);

// Adding programs to the action list and taking them off again: the rows of
// table action in d.db3 and the entries of the list go together. The main
// window hands in its list, its connection and its settings.
class ActionListEditor : public QObject {
    Q_OBJECT
public:
    // The id of an entry's row, kept on the entry so that the right row goes
    // even when two entries share a name.
    static constexpr int RowIdRole = Qt::UserRole;

    ActionListEditor(CComboBoxSuper& list, CppSQLite3DB& database, std::string databasePath, CIni& settings,
                     QWidget* owner);

    // Where the user is told what could not be done.
    void SetNotice(std::function<void(const QString&)> notice) { notice_ = std::move(notice); }
    // Whether the loop runs: the entry it is counting for stays while it does.
    void SetLoopRunning(std::function<bool()> running) { loopRunning_ = std::move(running); }

    // The dialog of the Add action button, then the picked file added.
    void OnAddAction();
    // Adds the program a picked file names; false, with the user told why,
    // when nothing was added.
    bool AddPicked(const QString& path);

    // Whether the entry at `item` can be taken off the list.
    bool CanRemove(int item) const;
    // Asks, then takes the entry and its row away; false when nothing was
    // removed.
    bool RemoveEntry(int item);
    // The entry's menu ("删除动作"), at a point of the screen.
    void ShowEntryMenu(int item, const QPoint& globalPos);

    // The add-program dialog as the Add action button shows it.
    static void ConfigureProgramDialog(QFileDialog& dialog);
    // Wide enough for its columns' texts, Chinese ones included.
    static void FitProgramDialogColumns(QFileDialog& dialog);

signals:
    // The selected entry now stands at another position, or another entry
    // is selected: what the settings keep must follow.
    void currentActionMoved(int item);

private:
    void Tell(const QString& text);
    void EnsureOpen();

    CComboBoxSuper& list_;
    CppSQLite3DB& database_;
    std::string databasePath_;
    CIni& settings_;
    QWidget* owner_;
    std::function<void(const QString&)> notice_;
    std::function<bool()> loopRunning_;
};
