#include "app/TriggerRow.h"

#include "app/ProgramPicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

TriggerRow::TriggerRow(TimerChoices& choices, Controls controls, platform::ProcessList& processes,
                       std::function<QString()> idleUnavailable, std::function<void(const QString&)> notice,
                       QWidget* window)
    : QObject(window),
      choices_(choices),
      controls_(controls),
      processes_(processes),
      idleUnavailable_(std::move(idleUnavailable)),
      notice_(std::move(notice)),
      window_(window)
{
    controls_.kind->addItems({tr("按时间"), tr("程序结束后"), tr("无操作后")});
    controls_.kind->setToolTip(tr("按上面的时间或倒计时执行，或在一个程序结束后、无操作一段时间后执行"));
    controls_.program->setPlaceholderText(tr("程序名或进程号"));
    controls_.program->setMaxLength(TimerChoices::MaxProgramLength);
    controls_.minutes->setRange(TimerChoices::MinIdleMinutes, TimerChoices::MaxIdleMinutes);
    controls_.minutes->setSuffix(tr(" 分钟"));
    Show();

    connect(controls_.kind, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const auto trigger = static_cast<TimerChoices::Trigger>(std::clamp(index, 0, 2));
        choices_.SetTrigger(trigger);
        // Said when chosen, not only at Start: the user should not wait for
        // something this desktop can never report.
        if (trigger == TimerChoices::Trigger::AfterIdle && idleUnavailable_ && notice_) {
            const QString why = idleUnavailable_();
            if (!why.isEmpty())
                notice_(why);
        }
    });
    connect(controls_.program, &QLineEdit::textEdited, this, [this](const QString& text) { choices_.SetProgram(text); });
    connect(controls_.minutes, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int minutes) { choices_.SetIdleMinutes(minutes); });
    connect(controls_.pick, &QPushButton::clicked, this, &TriggerRow::OnPick);
    choices_.Listen([this](TimerChoices::Field field) {
        if (field == TimerChoices::Field::Trigger || field == TimerChoices::Field::Program
            || field == TimerChoices::Field::IdleMinutes)
            Show();
    });
}

void TriggerRow::Show()
{
    const QSignalBlocker quietKind(controls_.kind);
    const QSignalBlocker quietMinutes(controls_.minutes);
    const TimerChoices::Trigger trigger = choices_.TriggerChosen();
    controls_.kind->setCurrentIndex(static_cast<int>(trigger));
    if (controls_.program->text().trimmed() != choices_.Program())
        controls_.program->setText(choices_.Program());
    controls_.minutes->setValue(choices_.IdleMinutes());
    const bool exit = trigger == TimerChoices::Trigger::AfterExit;
    const bool idle = trigger == TimerChoices::Trigger::AfterIdle;
    controls_.program->setVisible(!idle);
    controls_.program->setEnabled(exit && !locked_);
    controls_.pick->setVisible(!idle);
    controls_.pick->setEnabled(exit && !locked_);
    controls_.minutes->setVisible(idle);
    controls_.minutes->setEnabled(!locked_);
    controls_.kind->setEnabled(!locked_);
}

void TriggerRow::SetLocked(bool locked)
{
    locked_ = locked;
    Show();
}

void TriggerRow::OnPick()
{
    ProgramPicker picker(processes_, window_);
    // Modal to the main window alone, so that a warning stays clickable.
    picker.setWindowModality(Qt::WindowModal);
    if (picker.exec() == QDialog::Accepted && !picker.Chosen().isEmpty())
        choices_.SetProgram(picker.Chosen());
}
