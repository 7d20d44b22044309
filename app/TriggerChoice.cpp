/*
 * Reads the trigger settings into the row's controls, writes the user's edits back at once, and
 * runs one of two triggers for the window. The chosen kind and the armed kind are kept apart: Arm
 * goes by the chosen one, and the calls made while waiting go by the armed one, so a new choice
 * does not redirect a trigger that is already waiting. Until Arm has succeeded, OnTick, MsLeft and
 * AwaitedText give empty results.
 */
#include "app/TriggerChoice.h"

#include "app/ProgramPicker.h"
#include "storage/Ini.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace {

platform::ProcessWatcher& watcherOr(platform::ProcessWatcher* given)
{
    return given ? *given : platform::systemProcessWatcher();
}
// The reference is kept for OnPick, so a list passed in has to outlive the TriggerChoice; null
// selects the system's own.
platform::ProcessList& processesOr(platform::ProcessList* given)
{
    return given ? *given : platform::systemProcessList();
}
platform::IdleMonitor& idleOr(platform::IdleMonitor* given)
{
    return given ? *given : platform::systemIdleMonitor();
}

QString shownValue(const QString& text)
{
    // 41 characters become the first 40 and an ellipsis, while exactly 40 are shown whole.
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

}  // namespace

const char* TriggerKey(TriggerChoice::Kind kind)
{
    switch (kind) {
    case TriggerChoice::Kind::AfterExit:
        return "AfterExit";
    case TriggerChoice::Kind::AfterIdle:
        return "AfterIdle";
    case TriggerChoice::Kind::Time:
        break;
    }
    // Time is stored as an empty value, which Read takes for Time without reporting a problem.
    return "";
}

TriggerChoice::TriggerChoice(CIni& settings, Controls controls, Services services, const platform::Clock& clock,
                             Notice notice, std::function<void()> wrote, QWidget* window)
    : QObject(window),
      settings_(settings),
      controls_(controls),
      processes_(processesOr(services.processes)),
      exit_(watcherOr(services.watcher), processes_, clock),
      idle_(idleOr(services.idle), clock),
      notice_(std::move(notice)),
      wrote_(std::move(wrote)),
      window_(window)
{
    controls_.kind->addItems({tr("按时间"), tr("程序结束后"), tr("无操作后")});
    controls_.kind->setToolTip(tr("按上面的时间或倒计时执行，或在一个程序结束后、无操作一段时间后执行"));
    controls_.program->setPlaceholderText(tr("程序名或进程号"));
    controls_.program->setMaxLength(260);
    controls_.minutes->setRange(IdleTrigger::MinMinutes, IdleTrigger::MaxMinutes);
    controls_.minutes->setSuffix(tr(" 分钟"));
    // Loaded before the connections below exist, so filling the controls cannot write the settings
    // back.
    Read();

    // activated and textEdited come from the user's actions, not from setCurrentIndex or setText;
    // valueChanged comes from setValue too. That is why SetProgram stores its value itself, while
    // SetMinutes leaves it to the connection.
    connect(controls_.kind, qOverload<int>(&QComboBox::activated), this, &TriggerChoice::OnKindActivated);
    connect(controls_.program, &QLineEdit::textEdited, this,
            [this](const QString& text) { Store("AfterExitTarget", text.trimmed()); });
    connect(controls_.minutes, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int minutes) { Store("AfterIdleMinutes", QString::number(minutes)); });
    connect(controls_.pick, &QPushButton::clicked, this, &TriggerChoice::OnPick);
    // Both report on the user-interface thread; the window looks at once.
    exit_.SetOnChange([this] { emit changed(); });
    idle_.SetOnChange([this] { emit changed(); });
}

void TriggerChoice::Read()
{
    const QString kind = QString::fromStdString(settings_.ReadText("Global", "Trigger")).trimmed();
    kind_ = Kind::Time;
    // The comparison is case-sensitive: "afterexit" ends in the problem text and leaves Time
    // chosen.
    if (kind == QLatin1String("AfterExit"))
        kind_ = Kind::AfterExit;
    else if (kind == QLatin1String("AfterIdle"))
        kind_ = Kind::AfterIdle;
    else if (!kind.isEmpty())
        problems_ << tr("无效的执行时机：Trigger=%1，已改为按时间执行。").arg(shownValue(kind));

    const QString target = QString::fromStdString(settings_.ReadText("Global", "AfterExitTarget")).trimmed();
    controls_.program->setText(target.left(controls_.program->maxLength()));

    const QString minutesText = QString::fromStdString(settings_.ReadText("Global", "AfterIdleMinutes")).trimmed();
    bool ok = false;
    const long long minutes = minutesText.toLongLong(&ok);
    int shown = DefaultIdleMinutes;
    // Parsed as long long so that a number too big for int still reaches this range check. With
    // limits of 1 and 1440, "45" is shown as 45, "2000" or "abc" gives 30 and a problem line, and
    // an empty value gives 30 silently.
    if (ok && minutes >= IdleTrigger::MinMinutes && minutes <= IdleTrigger::MaxMinutes)
        shown = static_cast<int>(minutes);
    else if (!minutesText.isEmpty())
        problems_ << tr("无效的无操作分钟数：AfterIdleMinutes=%1，已改用 %2 分钟。")
                         .arg(shownValue(minutesText))
                         .arg(DefaultIdleMinutes);
    {
        const QSignalBlocker quiet(controls_.minutes);
        controls_.minutes->setValue(shown);
    }
    ShowKind();
}

void TriggerChoice::ShowKind()
{
    {
        const QSignalBlocker quiet(controls_.kind);
        // Needs the list's entries in the order of Kind: Time 0, AfterExit 1, AfterIdle 2.
        controls_.kind->setCurrentIndex(static_cast<int>(kind_));
    }
    const bool exit = kind_ == Kind::AfterExit;
    const bool idle = kind_ == Kind::AfterIdle;
    controls_.program->setVisible(!idle);
    controls_.program->setEnabled(exit);
    controls_.pick->setVisible(!idle);
    controls_.pick->setEnabled(exit);
    controls_.minutes->setVisible(idle);
}

void TriggerChoice::Store(const char* key, const QString& value)
{
    settings_.WriteText("Global", key, value.toUtf8().constData());
    if (wrote_)
        wrote_();
}

void TriggerChoice::OnKindActivated(int index)
{
    Choose(static_cast<Kind>(std::clamp(index, 0, 2)));
}

void TriggerChoice::Choose(Kind kind)
{
    // Compared before kind_ is overwritten. Choosing the same entry again still writes the setting
    // but emits no kindChosen, so it does not ask for a running timer to stop. The controls and
    // the stored choice are updated before listeners hear of a change.
    const bool changedKind = kind != kind_;
    kind_ = kind;
    ShowKind();
    Store("Trigger", QString::fromLatin1(TriggerKey(kind)));
    if (changedKind)
        emit kindChosen();
    // Said when chosen, not only at Start: the user should not wait for
    // something this desktop can never report.
    if (kind == Kind::AfterIdle) {
        const QString why = idle_.Unavailable();
        if (!why.isEmpty() && notice_)
            notice_(why);
    }
}

void TriggerChoice::SetProgram(const QString& target)
{
    controls_.program->setText(target.trimmed());
    Store("AfterExitTarget", target.trimmed());
}

QString TriggerChoice::Program() const
{
    return controls_.program->text().trimmed();
}

void TriggerChoice::SetMinutes(int minutes)
{
    controls_.minutes->setValue(minutes);
}

int TriggerChoice::Minutes() const
{
    return controls_.minutes->value();
}

void TriggerChoice::OnPick()
{
    ProgramPicker picker(processes_, window_);
    // Modal to the main window alone, so that a warning stays clickable.
    picker.setWindowModality(Qt::WindowModal);
    if (picker.exec() == QDialog::Accepted && !picker.Chosen().isEmpty())
        SetProgram(picker.Chosen());
}

QString TriggerChoice::Arm(int warnSeconds)
{
    // Disarming first puts armedKind_ back to Time, and it stays there when the trigger refuses,
    // so OnTick then returns a default decision. warnSeconds_ is kept even after a refusal, for
    // Rearm.
    Disarm();
    warnSeconds_ = warnSeconds;
    QString refusal;
    switch (kind_) {
    case Kind::Time:
        lastRefusal_.clear();
        return {};
    case Kind::AfterExit:
        refusal = exit_.Arm(Program(), warnSeconds);
        break;
    case Kind::AfterIdle:
        refusal = idle_.Arm(Minutes(), warnSeconds);
        break;
    }
    if (refusal.isEmpty())
        armedKind_ = kind_;
    lastRefusal_ = refusal;
    return refusal;
}

void TriggerChoice::Disarm()
{
    exit_.Disarm();
    idle_.Disarm();
    armedKind_ = Kind::Time;
}

bool TriggerChoice::IsArmed() const
{
    // armedKind_ just names the trigger to ask; whether it is still armed is the trigger's own
    // answer.
    switch (armedKind_) {
    case Kind::AfterExit:
        return exit_.IsArmed();
    case Kind::AfterIdle:
        return idle_.IsArmed();
    case Kind::Time:
        break;
    }
    return false;
}

TriggerDecision TriggerChoice::OnTick()
{
    switch (armedKind_) {
    case Kind::AfterExit:
        return exit_.OnTick();
    case Kind::AfterIdle:
        return idle_.OnTick();
    case Kind::Time:
        break;
    }
    return {};
}

std::optional<std::int64_t> TriggerChoice::MsLeft() const
{
    switch (armedKind_) {
    case Kind::AfterExit:
        return exit_.MsLeft();
    case Kind::AfterIdle:
        return idle_.MsLeft();
    case Kind::Time:
        break;
    }
    return std::nullopt;
}

QString TriggerChoice::AwaitedText() const
{
    if (!IsArmed())
        return {};
    // IsArmed is false for Time, so what is not AfterExit here is AfterIdle.
    return armedKind_ == Kind::AfterExit ? exit_.AwaitedText() : idle_.AwaitedText();
}
