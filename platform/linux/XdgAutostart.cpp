#include "platform/linux/XdgAutostart.h"

#include "platform/ExecutablePath.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

QString ConfigHome()
{
    // Only an absolute path counts; anything else is to be ignored.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    return QDir::homePath() + QStringLiteral("/.config");
}

// The order is kept because EffectiveEntry takes the first match. Relative folders are dropped:
// "rel:/opt/xdg" gives just /opt/xdg, and the default applies when nothing usable remains.
QStringList ConfigDirs()
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    if (folders.isEmpty())
        folders << QStringLiteral("/etc/xdg");
    return folders;
}

// A string value of a desktop file in the file's own escaping.
QString EscapeValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    // Leading blanks would be taken for the blanks around '='.
    if (escaped.startsWith(QLatin1Char(' ')))
        escaped.replace(0, 1, QStringLiteral("\\s"));
    return escaped;
}

// Reverses EscapeValue. An unknown escape such as \q keeps its backslash, and so does a lone
// backslash at the end, so nothing is silently lost.
QString UnescapeValue(const QString& value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': plain += QLatin1Char(' '); break;
        case 'n': plain += QLatin1Char('\n'); break;
        case 't': plain += QLatin1Char('\t'); break;
        case 'r': plain += QLatin1Char('\r'); break;
        case '\\': plain += QLatin1Char('\\'); break;
        default: plain += QLatin1Char('\\'); plain += next;
        }
    }
    return plain;
}

// The keys of the [Desktop Entry] group, values as they stand; localised keys
// (Name[zh_CN]) are left out. Empty when the file cannot be read.
QMap<QString, QString> ReadEntry(const QString& path, bool& readable)
{
    QMap<QString, QString> keys;
    QFile file(path);
    // An unreadable file and an empty one both give no keys; readable tells them apart.
    readable = file.open(QIODevice::ReadOnly);
    if (!readable)
        return keys;
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches collecting off, so keys of action groups, which may
            // have their own Exec, are not mixed in.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without '=' (-1) and lines with an empty key (0).
        if (!inEntry || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // For a repeated key the first value wins.
        if (key.contains(QLatin1Char('[')) || keys.contains(key))
            continue;
        // Just the first '=' separates, so "Exec=/x --a=b" keeps "/x --a=b" whole.
        keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

QStringList CurrentDesktops()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Lists usually end with a separator; skipping empty parts makes "GNOME;KDE;" two names, not
// three.
QStringList ListValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// What a desktop does with TryExec: an entry whose program is not there is
// not started at all.
bool TryExecFound(const QString& tryExec)
{
    if (tryExec.isEmpty())
        return true;
    if (QDir::isAbsolutePath(tryExec)) {
        const QFileInfo info(tryExec);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

// Resolves symbolic links, so an entry naming a link to this program still matches. A missing file
// has an empty canonical path, and without the check two missing files would count as the same.
bool SamePath(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

XdgAutostart::XdgAutostart(QString executable)
    : XdgAutostart(std::move(executable), ConfigHome(), ConfigDirs())
{
}

// The folders are passed in, while the desktop names are read from the environment once, here;
// later changes to the variable go unnoticed.
XdgAutostart::XdgAutostart(QString executable, QString userConfigFolder, QStringList systemConfigFolders)
    : executable_(std::move(executable)), userFolder_(std::move(userConfigFolder)),
      systemFolders_(std::move(systemConfigFolders)), currentDesktops_(CurrentDesktops())
{
}

// An empty result means the path can be written. Both isEnabled and setEnabled(true) ask this
// first, so a path that cannot be written is not reported as enabled either.
QString XdgAutostart::UnnameableReason(const QString& executable)
{
    if (executable.contains(QLatin1Char('%')))
        return QStringLiteral("the path %1 holds a '%', which desktops refuse in a login entry").arg(executable);
    // Decoded from bytes that are not UTF-8: the entry would name another
    // path, one that does not exist.
    if (executable.contains(QChar::ReplacementCharacter))
        return QStringLiteral("the path %1 is not valid UTF-8, so no login entry can name it").arg(executable);
    return {};
}

QString XdgAutostart::EntryPath() const
{
    return userFolder_ + QStringLiteral("/autostart/") + FileName;
}

// Two layers of escaping are applied, and the order matters. For /a$b the quoting gives "/a\$b";
// EscapeValue then doubles the backslash, giving "/a\\$b" in the file. SplitExec undoes them in
// reverse.
QString XdgAutostart::QuoteExecArgument(const QString& argument)
{
    // Always quoted: within quotes only ", `, $ and \ need a backslash, and
    // a literal % is written twice wherever it stands.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return EscapeValue(quoted);
}

// Removes the file's escaping first, then the Exec quoting. No value means a quote or an escape
// inside quotes was left unfinished; an empty list means there was no argument at all.
std::optional<QStringList> XdgAutostart::SplitExec(const QString& value)
{
    const QString exec = UnescapeValue(value);
    QStringList arguments;
    QString current;
    // Kept apart from current being empty, so that "" still counts as an argument.
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inArgument = true;
            for (++i;; ++i) {
                if (i >= exec.size())
                    return std::nullopt;  // no closing quote
                const QChar q = exec[i];
                if (q == QLatin1Char('"'))
                    break;
                // Within quotes a backslash makes the next character literal, whatever it is.
                // Outside quotes it is an ordinary character.
                if (q == QLatin1Char('\\')) {
                    if (i + 1 >= exec.size())
                        return std::nullopt;
                    current += exec[++i];
                } else if (q == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) {
                    current += exec[++i];
                } else {
                    current += q;
                }
            }
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            // %% is a percent sign; field codes (%f, %u, ...) give nothing
            // to a program started at login.
            if (exec[++i] == QLatin1Char('%')) {
                // A field code does not set inArgument, so "prog %f --login" gives two arguments,
                // with no empty one in between.
                current += c;
                inArgument = true;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

QString XdgAutostart::EntryText() const
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Vesper\n"
                                  "Name[zh_CN]=Vesper 定时关机\n"
                                  "Comment=Keeps the shutdown schedule after login\n"
                                  "Comment[zh_CN]=登录后在后台保持定时计划\n");
    // A program removed since (apt remove leaves the user's entry behind)
    // is then passed over at login instead of failing each time.
    text += QStringLiteral("TryExec=") + EscapeValue(executable_) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + QuoteExecArgument(executable_) + QLatin1Char(' ') + LoginArgument
        + QLatin1Char('\n');
    const QString icon = QFileInfo(executable_).dir().filePath(QStringLiteral("vesper.png"));
    if (QFileInfo::exists(icon))
        text += QStringLiteral("Icon=") + EscapeValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text;
}

// The user's file hides the system's of the same name completely, even when it is hidden or
// broken; the two are not merged. Empty when no folder has one.
QString XdgAutostart::EffectiveEntry() const
{
    if (QFileInfo::exists(EntryPath()))
        return EntryPath();
    for (const QString& folder : systemFolders_) {
        const QString path = folder + QStringLiteral("/autostart/") + FileName;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool XdgAutostart::isEnabled() const
{
    // The box must show what the desktop will do at the next login: an
    // entry counts only when it starts this program, with --login, here.
    if (!UnnameableReason(executable_).isEmpty())
        return false;
    const QString path = EffectiveEntry();
    if (path.isEmpty())
        return false;
    bool readable = false;
    const QMap<QString, QString> keys = ReadEntry(path, readable);
    if (!readable || keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    // A missing Type is taken as Application.
    if (keys.value(QStringLiteral("Type"), QStringLiteral("Application")) != QLatin1String("Application"))
        return false;
    // Presence is tested apart from content: an empty OnlyShowIn matches no desktop and so
    // disables the entry, while a missing one sets no limit. With no current desktop known, any
    // OnlyShowIn disables it too.
    if (keys.contains(QStringLiteral("OnlyShowIn"))) {
        const QStringList only = ListValue(keys.value(QStringLiteral("OnlyShowIn")));
        if (std::none_of(currentDesktops_.begin(), currentDesktops_.end(),
                         [&](const QString& desktop) { return only.contains(desktop); }))
            return false;
    }
    const QStringList notIn = ListValue(keys.value(QStringLiteral("NotShowIn")));
    if (std::any_of(currentDesktops_.begin(), currentDesktops_.end(),
                    [&](const QString& desktop) { return notIn.contains(desktop); }))
        return false;
    if (!TryExecFound(UnescapeValue(keys.value(QStringLiteral("TryExec")))))
        return false;
    // Another installed copy's entry starts that copy, not this one; one
    // without --login would open the window instead of arming quietly.
    const std::optional<QStringList> exec = SplitExec(keys.value(QStringLiteral("Exec")));
    // The checks run in this order because constFirst needs a non-empty list. The program itself
    // is skipped when looking for the login argument.
    return exec && !exec->isEmpty() && SamePath(exec->constFirst(), executable_)
        && exec->mid(1).contains(LoginArgument);
}

// QSaveFile writes to a temporary file and replaces the entry in commit, so a failed write leaves
// the previous entry intact.
bool XdgAutostart::Write(const QString& text, std::string& error) const
{
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        error = "cannot make the folder " + QFileInfo(path).path().toStdString();
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

bool XdgAutostart::setEnabled(bool enabled, std::string& error)
{
    if (enabled) {
        if (const QString reason = UnnameableReason(executable_); !reason.isEmpty()) {
            error = reason.toStdString();
            return false;
        }
        // Replaces whatever user entry is there, including a hidden one or one that starts another
        // copy.
        return Write(EntryText(), error);
    }
    // Nothing to switch off. This also spares a user entry that starts another installed copy,
    // since isEnabled is false for it and the removal below is not reached.
    if (!isEnabled())
        return true;
    const QString path = EntryPath();
    bool systemEntry = false;
    for (const QString& folder : systemFolders_)
        systemEntry = systemEntry || QFileInfo::exists(folder + QStringLiteral("/autostart/") + FileName);
    // An entry of the system's own is switched off by a hidden one of the
    // user's; removing the user's would let the system's take over.
    if (systemEntry)
        return Write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Vesper\nHidden=true\n"), error);
    // Reached when no system folder holds the entry, so removing the user's leaves nothing to
    // start.
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        error = "cannot remove " + path.toStdString();
        return false;
    }
    return true;
}

// The executable's path, the folders and the desktop names are fixed at the first call and shared
// from then on.
Autostart& systemAutostart()
{
    static XdgAutostart autostart(QString::fromStdString(executablePath()));
    return autostart;
}

}  // namespace platform
