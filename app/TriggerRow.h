#pragma once

#include "firing/TimerChoices.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace platform {
class ProcessList;
}

// The 执行时机 row of the main window: the list, the program field with its
// 选择… button, the minutes and, for the quiet-time triggers, the rate or
// share that counts as quiet. It shows the choices and hands each edit to
// them; what is armed is the timer's business.
class TriggerRow : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QComboBox* kind = nullptr;
        QLineEdit* program = nullptr;
        QSpinBox* minutes = nullptr;
        QPushButton* pick = nullptr;
        QSpinBox* threshold = nullptr;  // KB/s or %
    };

    // `unavailable` says why a trigger cannot be had on this computer, or
    // nothing.
    TriggerRow(TimerChoices& choices, Controls controls, platform::ProcessList& processes,
               std::function<QString(TimerChoices::Kind)> unavailable, std::function<void(const QString&)> notice,
               QWidget* window);

    // Shows the choices as they are now.
    void Show();
    // Greys the row while the timer runs.
    void SetLocked(bool locked);
    // Lets the user pick one of the running programs.
    void OnPick();

private:
    TimerChoices& choices_;
    Controls controls_;
    platform::ProcessList& processes_;
    std::function<QString(TimerChoices::Kind)> unavailable_;
    std::function<void(const QString&)> notice_;
    QWidget* window_;
    bool locked_ = false;
};
