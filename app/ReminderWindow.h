#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class TimerModel;

namespace platform {
class DesktopNotifications;
}

// The reminder's own window: the user's text, "确定" and "推迟10分钟". It
// stays on top and shows whether the main window is shown, minimised or
// waiting in the notification area; the same text goes to the desktop's
// notifications, for a user who is looking at another screen.
class ReminderWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString OkCaption = QStringLiteral("确定");
    static inline const QString PostponeCaption = QStringLiteral("推迟10分钟");

    // Shows every reminder the timer gives; `notifications` may be null.
    ReminderWindow(TimerModel& timer, platform::DesktopNotifications* notifications, QWidget* parent = nullptr);

    void Show(const QString& text);
    QString Text() const;
    QPushButton* OkButton() const { return ok_; }
    QPushButton* PostponeButton() const { return postpone_; }

private:
    TimerModel& timer_;
    platform::DesktopNotifications* notifications_;
    QLabel* text_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* postpone_ = nullptr;
};
