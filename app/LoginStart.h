#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class NotificationIcon;

namespace platform {
class Autostart;
}

// The "登录时启动" choice of the window's check box and of the icon's menu,
// kept in the desktop's own login entry rather than in config.ini: both
// show what the desktop will really do, read afresh whenever they are
// looked at, so an entry removed in the desktop's settings shows unticked.
class LoginStart : public QObject {
    Q_OBJECT
public:
    // `report` tells the user why a change could not be made.
    LoginStart(platform::Autostart& autostart, QAbstractButton& box, NotificationIcon& icon,
               std::function<void(const QString&)> report, QObject* parent = nullptr);

    // Reads the entry again and shows it.
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Choose(bool on);

    platform::Autostart& autostart_;
    QAbstractButton& box_;
    std::function<void(const QString&)> report_;
    bool refreshing_ = false;
};
