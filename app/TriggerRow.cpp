/*
 * Keeps the row of controls that chooses the trigger in step with the stored choices. A user's
 * edit is written to the choices, whose change notice leads back to Show, which refills the whole
 * row from them; changes made elsewhere reach the controls the same way. The minutes box and the
 * optional threshold box are shared by several triggers, so the trigger chosen at that moment
 * decides which setting they read and write.
 */
#include "app/TriggerRow.h"

#include "app/ProgramPicker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#ifdef _WIN32
#include <QStandardItemModel>
#endif

#include <algorithm>

TriggerRow::TriggerRow(TimerChoices& choices, Controls controls, platform::ProcessList& processes,
                       std::function<QString(TimerChoices::Kind)> unavailable,
                       std::function<void(const QString&)> notice, QWidget* window)
    : QObject(window),
      choices_(choices),
      controls_(controls),
      processes_(processes),
      unavailable_(std::move(unavailable)),
      notice_(std::move(notice)),
      window_(window)
{
    // The position in this list is cast to and from TimerChoices::Trigger, so the entries must
    // stay in the order of that enum.
    controls_.kind->addItems(
        {tr("按时间"), tr("程序结束后"), tr("无操作后"), tr("网络空闲后"), tr("CPU 空闲后"), tr("播放结束后"),
         tr("软件更新结束后")});
    controls_.kind->setToolTip(tr("按上面的时间或倒计时执行，或在一个程序结束后、无操作一段时间后、"
                                  "网络或 CPU 空闲一段时间后、媒体播放结束一段时间后执行"));
#ifdef _WIN32
    // Windows tells of playing media only through WinRT, which this build
    // has not: the choice says so and cannot be picked.
    if (auto* items = qobject_cast<QStandardItemModel*>(controls_.kind->model())) {
        const int playback = static_cast<int>(TimerChoices::Trigger::AfterPlayback);
        if (QStandardItem* item = items->item(playback)) {
            item->setText(tr("播放结束后（Windows 上不可用）"));
            item->setToolTip(tr("Windows 版无法得知媒体播放器是否在播放"));
            item->setEnabled(false);
        }
    }
#endif
    controls_.program->setPlaceholderText(tr("程序名或进程号"));
    controls_.program->setMaxLength(TimerChoices::MaxProgramLength);
    // Set before valueChanged is connected: a range that moves the box's value would otherwise be
    // stored as the user's choice.
    controls_.minutes->setRange(TimerChoices::MinIdleMinutes, TimerChoices::MaxIdleMinutes);
    controls_.minutes->setSuffix(tr(" 分钟"));
    Show();

    // The activated signal comes only from the user's own pick, so setting the index in Show does
    // not store the trigger again.
    connect(controls_.kind, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const auto trigger = static_cast<TimerChoices::Trigger>(std::clamp(index, 0, controls_.kind->count() - 1));
        choices_.SetTrigger(trigger);
        // Said when chosen, not only at Start: the user should not wait for
        // something this computer can never report.
        const TimerChoices::Kind kind = choices_.Effective();
        // Waiting for a program's end and going by the time are not checked; for the other
        // triggers a non-empty reason is shown, but the choice stays stored.
        if (kind != TimerChoices::Kind::AfterExit && trigger != TimerChoices::Trigger::Time && unavailable_
            && notice_) {
            const QString why = unavailable_(kind);
            if (!why.isEmpty())
                notice_(why);
        }
    });
    connect(controls_.program, &QLineEdit::textEdited, this, [this](const QString& text) { choices_.SetProgram(text); });
    connect(controls_.minutes, qOverload<int>(&QSpinBox::valueChanged), this, [this](int minutes) {
        // Each trigger keeps its own minutes, so the new value goes to the one chosen now. This
        // switch and the one in Show must pair the same triggers and settings.
        switch (choices_.TriggerChosen()) {
        case TimerChoices::Trigger::AfterNetworkIdle:
            choices_.SetNetworkIdleMinutes(minutes);
            break;
        case TimerChoices::Trigger::AfterCpuIdle:
            choices_.SetCpuIdleMinutes(minutes);
            break;
        case TimerChoices::Trigger::AfterPlayback:
            choices_.SetPlaybackIdleMinutes(minutes);
            break;
        case TimerChoices::Trigger::AfterUpdates:
            choices_.SetUpdatesIdleMinutes(minutes);
            break;
        default:
            choices_.SetIdleMinutes(minutes);
            break;
        }
    });
    // The threshold box may be null; the row then works without it.
    if (controls_.threshold) {
        connect(controls_.threshold, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
            if (choices_.TriggerChosen() == TimerChoices::Trigger::AfterNetworkIdle)
                choices_.SetNetworkIdleKBps(value);
            else if (choices_.TriggerChosen() == TimerChoices::Trigger::AfterCpuIdle)
                choices_.SetCpuIdlePercent(value);
        });
    }
    connect(controls_.pick, &QPushButton::clicked, this, &TriggerRow::OnPick);
    // Only the fields this row displays cause a refill.
    choices_.Listen([this](TimerChoices::Field field) {
        if (field == TimerChoices::Field::Trigger || field == TimerChoices::Field::Program
            || field == TimerChoices::Field::IdleMinutes || field == TimerChoices::Field::NetworkIdle
            || field == TimerChoices::Field::CpuIdle || field == TimerChoices::Field::PlaybackIdle
            || field == TimerChoices::Field::UpdatesIdle)
            Show();
    });
}

void TriggerRow::Show()
{
    // Filling the boxes must not count as editing: setValue would emit valueChanged and write the
    // number straight back to the choices.
    const QSignalBlocker quietKind(controls_.kind);
    const QSignalBlocker quietMinutes(controls_.minutes);
    const TimerChoices::Trigger trigger = choices_.TriggerChosen();
    controls_.kind->setCurrentIndex(static_cast<int>(trigger));
    // Typing in the field can lead here too, and setText would move the cursor to the end, so the
    // text is replaced only when it differs by more than spaces at its ends.
    if (controls_.program->text().trimmed() != choices_.Program())
        controls_.program->setText(choices_.Program());
    const bool exit = trigger == TimerChoices::Trigger::AfterExit;
    const bool time = trigger == TimerChoices::Trigger::Time;
    const bool network = trigger == TimerChoices::Trigger::AfterNetworkIdle;
    const bool cpu = trigger == TimerChoices::Trigger::AfterCpuIdle;
    switch (trigger) {
    case TimerChoices::Trigger::AfterNetworkIdle:
        controls_.minutes->setValue(choices_.NetworkIdleMinutes());
        break;
    case TimerChoices::Trigger::AfterCpuIdle:
        controls_.minutes->setValue(choices_.CpuIdleMinutes());
        break;
    case TimerChoices::Trigger::AfterPlayback:
        controls_.minutes->setValue(choices_.PlaybackIdleMinutes());
        break;
    case TimerChoices::Trigger::AfterUpdates:
        controls_.minutes->setValue(choices_.UpdatesIdleMinutes());
        break;
    default:
        controls_.minutes->setValue(choices_.IdleMinutes());
        break;
    }
    // The program field shows (greyed) for 按时间 as it always has; every
    // trigger that waits for a time of quiet shows its minutes instead.
    const bool program = exit || time;
    // Shown for two triggers but usable for one: with the time chosen, the field and its button
    // stay visible and greyed.
    controls_.program->setVisible(program);
    controls_.program->setEnabled(exit && !locked_);
    controls_.pick->setVisible(program);
    controls_.pick->setEnabled(exit && !locked_);
    controls_.minutes->setVisible(!program);
    controls_.minutes->setEnabled(!locked_);
    if (controls_.threshold) {
        // Going from network to CPU, setRange may clamp the old speed to the highest percentage;
        // unblocked, that would be stored as the CPU limit, since the trigger has already changed.
        const QSignalBlocker quietThreshold(controls_.threshold);
        if (network) {
            // The range comes before the value, which would otherwise be clamped to the limits of
            // the trigger shown before.
            controls_.threshold->setRange(TimerChoices::MinNetworkIdleKBps, TimerChoices::MaxNetworkIdleKBps);
            controls_.threshold->setSuffix(tr(" KB/s"));
            controls_.threshold->setPrefix(tr("不超过 "));
            controls_.threshold->setAccessibleName(tr("网络速度上限"));
            controls_.threshold->setValue(choices_.NetworkIdleKBps());
        } else if (cpu) {
            controls_.threshold->setRange(TimerChoices::MinCpuIdlePercent, TimerChoices::MaxCpuIdlePercent);
            controls_.threshold->setSuffix(tr("%"));
            // A share of one core: one busy job is busy on any number of cores.
            controls_.threshold->setPrefix(tr("不超过单核的 "));
            controls_.threshold->setAccessibleName(tr("CPU 占用上限"));
            controls_.threshold->setValue(choices_.CpuIdlePercent());
        }
        controls_.threshold->setVisible(network || cpu);
        controls_.threshold->setEnabled(!locked_);
    }
    controls_.kind->setEnabled(!locked_);
}

void TriggerRow::SetLocked(bool locked)
{
    // Kept in a member because Show sets the enabled state anew on each refill; a change of
    // choices while locked must not unlock the controls.
    locked_ = locked;
    Show();
}

void TriggerRow::OnPick()
{
    ProgramPicker picker(processes_, window_);
    // Modal to the main window alone, so that a warning stays clickable.
    picker.setWindowModality(Qt::WindowModal);
    // Cancelling, or accepting with nothing chosen, leaves the program as it was. The modality has
    // to be set before exec, which would otherwise block the application's other windows as well.
    if (picker.exec() == QDialog::Accepted && !picker.Chosen().isEmpty())
        choices_.SetProgram(picker.Chosen());
}
