#include "app/ActionListEditor.h"

#include "controls/ComboBoxSuper.h"
#include "firing/PowerDispatch.h"
#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"
#include "storage/Ini.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QSplitter>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// A launcher is a few hundred bytes; anything this large is not one.
constexpr qint64 MaxLauncherBytes = 1024 * 1024;

QString Unescaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            // Not a string escape: left for the Exec quoting (\" and \$).
            out += c;
            out += next;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group, as written.
QMap<QString, QString> DesktopEntryKeys(const QByteArray& content)
{
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QString& raw : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of a repeated key counts.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

// The program's window speaks Chinese, so the launcher's Chinese name is
// the one that fits the list.
QString LocalisedValue(const QMap<QString, QString>& keys, const QString& key)
{
    for (const QString& suffix : {QStringLiteral("[zh_CN]"), QStringLiteral("[zh]"), QString()}) {
        const auto it = keys.find(key + suffix);
        if (it != keys.end() && !it->isEmpty())
            return Unescaped(*it);
    }
    return {};
}

QString NotAdded(const QString& text)
{
    return text + QObject::tr("未添加到动作列表。");
}

// Shows folders, programs and launchers; the file dialog's own filters can
// tell neither an executable file nor a launcher by name alone.
class ProgramFileFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || IsListedProgramFile(info);
    }
};

void AddExistingFolder(QList<QUrl>& urls, const QString& folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !urls.contains(url))
        urls << url;
}

}  // namespace

bool IsListedProgramFile(const QFileInfo& file)
{
    if (!file.isFile())
        return false;
    return file.isExecutable() || file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

bool IsBuiltInAction(long long id)
{
    return IsBuiltInActionId(id);
}

std::optional<QStringList> ExpandDesktopExec(const QString& exec, const QString& name, const QString& icon,
                                             const QString& location)
{
    // Quoting first: a quoted word may hold blanks, and in it a backslash
    // keeps ", `, $ and itself as they are.
    QStringList quoted;
    QString word;
    bool inWord = false;
    bool inQuote = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuote) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                word += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuote = false;
            } else {
                word += c;
            }
        } else if (c.isSpace()) {
            if (inWord)
                quoted << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            inQuote = true;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inQuote)
        return std::nullopt;
    if (inWord)
        quoted << word;

    QStringList words;
    for (const QString& w : quoted) {
        if (w == QLatin1String("%i")) {
            if (!icon.isEmpty())
                words << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        for (int i = 0; i < w.size(); ++i) {
            if (w.at(i) != QLatin1Char('%') || i + 1 == w.size()) {
                expanded += w.at(i);
                continue;
            }
            switch (w.at(++i).unicode()) {
            case '%': expanded += QLatin1Char('%'); break;
            case 'c': expanded += name; break;
            case 'k': expanded += location; break;
            default:
                // Files, links and the codes the format retired: an action
                // is started with none of them.
                break;
            }
        }
        // A word that was nothing but field codes goes with them.
        if (!expanded.isEmpty())
            words << expanded;
    }
    return words;
}

QString JoinCommandLine(const QStringList& words)
{
    QStringList parts;
    for (const QString& w : words) {
        if (w.isEmpty())
            continue;
        bool plain = !w.contains(QLatin1Char('"'));
        for (const QChar c : w)
            plain = plain && !c.isSpace();
        if (plain) {
            parts << w;
        } else {
            // Three quotes in a row stand for one quote character.
            QString inner = w;
            inner.replace(QLatin1Char('"'), QLatin1String("\"\"\""));
            parts << QLatin1Char('"') + inner + QLatin1Char('"');
        }
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<ProgramAction> ProgramFromDesktopEntry(const QByteArray& content, const QString& path, QString& error)
{
    const QString shown = QFileInfo(path).fileName();
    const QMap<QString, QString> keys = DesktopEntryKeys(content);
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
        || keys.value(QStringLiteral("Hidden")) == QLatin1String("true")) {
        error = NotAdded(QObject::tr("%1 不是启动程序的快捷方式，").arg(shown));
        return std::nullopt;
    }
    const QString exec = Unescaped(keys.value(QStringLiteral("Exec")));
    if (exec.trimmed().isEmpty()) {
        error = NotAdded(QObject::tr("%1 没有写明要启动的程序，").arg(shown));
        return std::nullopt;
    }

    QString name = LocalisedValue(keys, QStringLiteral("Name"));
    if (name.isEmpty())
        name = QFileInfo(path).completeBaseName();
    std::optional<QStringList> words =
        ExpandDesktopExec(exec, name, Unescaped(keys.value(QStringLiteral("Icon"))), path);
    if (!words || words->isEmpty()) {
        error = NotAdded(QObject::tr("无法读懂 %1 中的启动命令“%2”，").arg(shown, exec));
        return std::nullopt;
    }

    // Stored with its full path: the action must start the same program
    // whatever the search path is when it fires.
    const QString program = words->constFirst();
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo file(found);
    if (found.isEmpty() || !file.isFile() || !file.isExecutable()) {
        error = NotAdded(QObject::tr("找不到 %1 要启动的程序 %2，").arg(shown, program));
        return std::nullopt;
    }
    (*words)[0] = file.absoluteFilePath();
    // A program alone is stored as its plain path, as a picked program is.
    const QString run = words->size() == 1 ? words->constFirst() : JoinCommandLine(*words);
    return ProgramAction{name, run};
}

std::optional<ProgramAction> ProgramFromFile(const QString& path, QString& error)
{
    const QFileInfo info(path);
    if (info.isFile() && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (info.size() > MaxLauncherBytes || !file.open(QIODevice::ReadOnly)) {
            error = NotAdded(QObject::tr("无法读取 %1，").arg(path));
            return std::nullopt;
        }
        return ProgramFromDesktopEntry(file.readAll(), info.absoluteFilePath(), error);
    }
    if (!info.isFile() || !info.isExecutable()) {
        error = QObject::tr("%1 不是可执行的程序，未添加到动作列表。").arg(path);
        return std::nullopt;
    }
    // The name is the file name up to its last full stop: "My Editor.sh"
    // is listed as "My Editor".
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return ProgramAction{name, path};
}

ActionListEditor::ActionListEditor(CComboBoxSuper& list, CppSQLite3DB& database, std::string databasePath,
                                   CIni& settings, QWidget* owner)
    : QObject(owner), list_(list), database_(database), databasePath_(std::move(databasePath)),
      settings_(settings), owner_(owner)
{
    // The closed list offers the menu for the entry it shows, the dropped
    // list for the entry under the pointer.
    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowEntryMenu(list_.currentIndex(), list_.mapToGlobal(pos)); });
    // A list view reports the point in its viewport's coordinates.
    QAbstractItemView* dropped = list_.view();
    dropped->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dropped, &QWidget::customContextMenuRequested, this, [this, dropped](const QPoint& pos) {
        const QModelIndex index = dropped->indexAt(pos);
        if (!index.isValid())
            return;
        const QPoint globalPos = dropped->viewport()->mapToGlobal(pos);
        // The menu and its question take the place of the dropped list.
        list_.hidePopup();
        ShowEntryMenu(index.row(), globalPos);
    });
}

void ActionListEditor::Tell(const QString& text)
{
    if (notice_)
        notice_(text);
}

void ActionListEditor::ConfigureProgramDialog(QFileDialog& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Open File"));
    dialog.setFileMode(QFileDialog::ExistingFile);
#ifdef _WIN32
    dialog.setNameFilter(QStringLiteral("Exe File (*.exe)"));
    dialog.setDefaultSuffix(QStringLiteral("exe"));
    dialog.selectFile(QStringLiteral("*.exe"));
#else
    // Programs carry no extension here: the dialog lists what may be run,
    // and the launchers of the applications menu, which name a program.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramFileFilter(&dialog));
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    dialog.setNameFilter(QObject::tr("程序和启动器 (*)"));

    QList<QUrl> places;
    for (const QString& folder : {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                  QDir::home().filePath(QStringLiteral(".local/bin"))})
        AddExistingFolder(places, folder);
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        AddExistingFolder(places, folder);
    AddExistingFolder(places, QDir::homePath());
    dialog.setSidebarUrls(places);
    dialog.setDirectory(places.isEmpty() ? QDir::homePath() : places.constFirst().toLocalFile());
    FitProgramDialogColumns(dialog);
#endif
}

void ActionListEditor::FitProgramDialogColumns(QFileDialog& dialog)
{
    auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!files)
        return;
    // Qt's own widths cut the Chinese type names ("可…件") and dates short.
    const QFontMetrics metrics(files->font());
    const int padding = metrics.averageCharWidth() * 3;
    QHeaderView* header = files->header();
    const int widths[] = {
        metrics.averageCharWidth() * 32,                                  // the name
        metrics.horizontalAdvance(QStringLiteral("1023.9 KiB")) + padding,  // the size
        metrics.horizontalAdvance(QString(8, QChar(0x6587))) + padding,   // the type, eight ideographs
        metrics.horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + padding,  // the date
    };
    int total = 0;
    for (int column = 0; column < 4 && column < header->count(); ++column) {
        header->resizeSection(column, std::max(header->sectionSize(column), widths[column]));
        total += header->sectionSize(column);
    }
    // The side bar as wide as its longest place ("applications" was cut to
    // "ap…"): the splitter gives it only its own small hint otherwise.
    const auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    int side = 0;
    if (places && places->model()) {
        const QFontMetrics placeMetrics(places->font());
        side = metrics.averageCharWidth() * 22;
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QString text = places->model()->index(row, 0).data().toString();
            side = std::max(side, placeMetrics.horizontalAdvance(text) + places->iconSize().width() + padding * 2);
        }
    }
    const int wanted = total + side + files->verticalScrollBar()->sizeHint().width() + padding * 3;
    dialog.resize(std::max(dialog.width(), wanted), std::max(dialog.height(), metrics.height() * 26));
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")); splitter && side > 0)
        splitter->setSizes({side, std::max(1, dialog.width() - side)});
}

void ActionListEditor::OnAddAction()
{
    QFileDialog dialog(owner_);
    ConfigureProgramDialog(dialog);
    // Modal to the main window only: the warning before an action must
    // stay clickable while the user looks for a program.
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    AddPicked(dialog.selectedFiles().constFirst());
}

void ActionListEditor::EnsureOpen()
{
    if (!database_.IsOpen())
        database_.Open(databasePath_, /*mustExist=*/true);
}

bool ActionListEditor::AddPicked(const QString& path)
{
    QString error;
    const std::optional<ProgramAction> program = ProgramFromFile(path, error);
    if (!program) {
        Tell(error);
        return false;
    }

    long long id = 0;
    try {
        EnsureOpen();
        database_.Query("insert into action (aname, run) values (?, ?)",
                        {program->name.toStdString(), program->run.toStdString()})
            .Release();
        CppSQLite3Query row = database_.Query("select last_insert_rowid() as id");
        id = QString::fromStdString(row.TextOf("id").value_or(std::string())).toLongLong();
        row.Release();
    } catch (const CppSQLite3Exception& e) {
        Tell(tr("无法使用数据库 %1").arg(QString::fromStdString(DescribeDatabaseProblem(databasePath_, e)))
             + tr("\n程序未添加。"));
        return false;
    }

    QMessageBox added(QMessageBox::Information, QStringLiteral("Vesper"),
                      QString::fromStdString(settings_.ReadText("Message", "HaveBeenInsertAction")), QMessageBox::Ok,
                      owner_);
    added.setWindowModality(Qt::WindowModal);
    added.exec();
    // Adding never changes the selection, not even in a list that was empty.
    const int selected = list_.currentIndex();
    list_.addItem(program->name);
    const int item = list_.count() - 1;
    list_.setItemData(item, id, RowIdRole);
    list_.setCurrentIndex(selected);
    list_.SetEntryImage(item, 6);
    return true;
}

bool ActionListEditor::CanRemove(int item) const
{
    if (item < 0 || item >= list_.count())
        return false;
    bool known = false;
    const long long id = list_.itemData(item, RowIdRole).toLongLong(&known);
    return known && !IsBuiltInAction(id);
}

bool ActionListEditor::RemoveEntry(int item)
{
    if (item < 0 || item >= list_.count())
        return false;
    const QString name = list_.itemText(item);
    if (!CanRemove(item)) {
        Tell(tr("“%1”是程序自带的动作，不能删除。").arg(name));
        return false;
    }
    const int selected = list_.currentIndex();
    if (item == selected && loopRunning_ && loopRunning_()) {
        Tell(tr("正在为“%1”计时，请先暂停，再删除它。").arg(name));
        return false;
    }
    QMessageBox question(QMessageBox::Question, QStringLiteral("Vesper"),
                         tr("从动作列表中删除“%1”吗？\n程序本身不会被删除。").arg(name), QMessageBox::Yes | QMessageBox::No,
                         owner_);
    question.setDefaultButton(QMessageBox::No);
    question.setWindowModality(Qt::WindowModal);
    if (question.exec() != QMessageBox::Yes)
        return false;

    const long long id = list_.itemData(item, RowIdRole).toLongLong();
    try {
        EnsureOpen();
        // A row already gone (removed by another copy of the program) leaves
        // nothing to delete; its entry goes all the same.
        database_.Query("delete from action where id = ?", {std::to_string(id)}).Release();
    } catch (const CppSQLite3Exception& e) {
        Tell(tr("无法使用数据库 %1").arg(QString::fromStdString(DescribeDatabaseProblem(databasePath_, e)))
             + tr("\n“%1”未删除。").arg(name));
        return false;
    }

    list_.removeItem(item);
    int now = selected;
    if (selected == item)
        now = item < list_.count() ? item : list_.count() - 1;
    else if (selected > item)
        now = selected - 1;
    list_.setCurrentIndex(now);
    if (now != selected && now >= 0)
        emit currentActionMoved(now);
    return true;
}

void ActionListEditor::ShowEntryMenu(int item, const QPoint& globalPos)
{
    QMenu menu(owner_);
    QAction* remove = menu.addAction(tr("删除动作"));
    remove->setEnabled(CanRemove(item));
    if (menu.exec(globalPos) == remove)
        RemoveEntry(item);
}
