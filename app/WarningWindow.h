#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The small window that says an action is about to happen: which one, when,
// and a live count of the seconds left. It stays on top, and shows even
// while the main window is hidden in the notification area. Escape and the
// close box mean "取消": a person who dismisses a warning of a power-off
// does not expect the computer to go off anyway.
class WarningWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString CarryOutNowCaption = QStringLiteral("立即执行");
    static inline const QString PostponeCaption = QStringLiteral("推迟 10 分钟");
    static inline const QString CancelCaption = QStringLiteral("取消");

    explicit WarningWindow(QWidget* parent = nullptr);

    // Shows (or, when already shown, updates) the warning for one action.
    // `happened` names the awaited event an action follows ("firefox
    // 已退出"), which then takes the place of the moment.
    void Open(const QString& action, const QString& description, const QString& moment, int secondsLeft,
              const QString& happened = {});
    void SetSecondsLeft(int secondsLeft);
    // The count stops: input put the action off, the buttons still answer.
    void SetPutOff();

    QString ActionText() const;
    QString MomentText() const;
    QString CountText() const;
    QPushButton* CarryOutNowButton() const { return carryOutNow_; }
    QPushButton* PostponeButton() const { return postpone_; }
    QPushButton* CancelButton() const { return cancel_; }

    static constexpr int BodyWidth = 340;

signals:
    void carryOutNowClicked();
    void postponeClicked();
    void cancelClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The window takes the height its texts need below the title bar.
    void FitToBody();

    QWidget* body_ = nullptr;
    QLabel* action_ = nullptr;
    QLabel* moment_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* carryOutNow_ = nullptr;
    QPushButton* postpone_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QString actionName_;
    QString happened_;
};
