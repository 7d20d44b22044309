#pragma once

#include "platform/Autostart.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The freedesktop.org autostart entry: autostart/vesper.desktop in the
// user's configuration folder ($XDG_CONFIG_HOME, ~/.config when unset),
// which takes precedence over one of the same name in the system's
// folders ($XDG_CONFIG_DIRS, /etc/xdg when unset).
class XdgAutostart : public Autostart {
public:
    static inline const QString FileName = QStringLiteral("vesper.desktop");
    static inline const QString LoginArgument = QStringLiteral("--login");

    // The folders as the environment gives them.
    explicit XdgAutostart(QString executable);
    XdgAutostart(QString executable, QString userConfigFolder, QStringList systemConfigFolders);

    bool isEnabled() const override;
    bool setEnabled(bool enabled, std::string& error) override;

    // The desktops of the session ($XDG_CURRENT_DESKTOP by default), which
    // OnlyShowIn and NotShowIn are matched against.
    void SetCurrentDesktops(QStringList desktops) { currentDesktops_ = std::move(desktops); }

    // Why no entry can start this executable (its path holds a '%', which
    // GLib refuses in Exec, or bytes that are not UTF-8, which an entry
    // cannot name); empty when one can.
    static QString UnnameableReason(const QString& executable);

    // Where the user's entry is written.
    QString EntryPath() const;
    // The whole entry for this executable.
    QString EntryText() const;

    // One argument quoted for an Exec line, in the desktop file's own
    // escaping as well, ready to be written between "Exec=" and the next.
    static QString QuoteExecArgument(const QString& argument);
    // The arguments of an Exec value as it stands in the file; nullopt when
    // it breaks the quoting rules.
    static std::optional<QStringList> SplitExec(const QString& value);

private:
    // The entry the desktop reads: the user's, else the first system one.
    QString EffectiveEntry() const;
    bool Write(const QString& text, std::string& error) const;

    QString executable_;
    QString userFolder_;
    QStringList systemFolders_;
    QStringList currentDesktops_;
};

}  // namespace platform
