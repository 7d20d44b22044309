#include "app/LoginStart.h"

#include "app/NotificationIcon.h"
#include "platform/Autostart.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

LoginStart::LoginStart(platform::Autostart& autostart, QAbstractButton& box, NotificationIcon& icon,
                       std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), autostart_(autostart), box_(box), report_(std::move(report))
{
    box_.setCheckable(true);
    // Toggled, not clicked: the keyboard and assistive tools change the box
    // without a click, and the entry must follow whatever changed it.
    connect(&box_, &QAbstractButton::toggled, this, [this](bool checked) {
        if (!refreshing_)
            Choose(checked);
    });
    icon.SetRunAtLogin([this] { return autostart_.isEnabled(); }, [this](bool on) { Choose(on); });
    // The window coming to the front is when the user may have changed the
    // entry elsewhere.
    box_.window()->installEventFilter(this);
    Refresh();
}

void LoginStart::Refresh()
{
    refreshing_ = true;
    box_.setChecked(autostart_.isEnabled());
    refreshing_ = false;
}

void LoginStart::Choose(bool on)
{
    std::string error;
    if (!autostart_.setEnabled(on, error))
        report_((on ? QStringLiteral("无法设置登录时启动：%1") : QStringLiteral("无法取消登录时启动：%1"))
                    .arg(QString::fromStdString(error)));
    Refresh();
}

bool LoginStart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_.window() && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
        Refresh();
    return QObject::eventFilter(watched, event);
}
