#include "app/ActionWarning.h"

#include "firing/FiringTexts.h"
#include "app/NotificationIcon.h"
#include "app/WarningWindow.h"

ActionWarning::ActionWarning(NotificationIcon& icon, QObject* parent) : QObject(parent), icon_(icon)
{
}

ActionWarning::~ActionWarning() = default;

void ActionWarning::Update(const ShutdownLoop::Upcoming& next, int leadSeconds, const ActionSource& action)
{
    std::optional<Action> warned;
    const WarningSchedule::Decision decision = schedule_.OnTick(next, leadSeconds, [&] {
        warned = action();
        return warned.has_value();
    });
    switch (decision.change) {
    case WarningSchedule::Change::None:
        break;
    case WarningSchedule::Change::Open: {
        if (!window_) {
            window_ = std::make_unique<WarningWindow>();
            window_->setWindowIcon(windowIcon_);
            connect(window_.get(), &WarningWindow::carryOutNowClicked, this, &ActionWarning::carryOutNowClicked);
            connect(window_.get(), &WarningWindow::postponeClicked, this, &ActionWarning::postponeClicked);
            connect(window_.get(), &WarningWindow::cancelClicked, this, &ActionWarning::cancelClicked);
        }
        // The action is asked about once per coming moment; an answer kept
        // from earlier keeps the words it gave.
        if (warned)
            shown_ = *warned;
        const QString moment = TimeOfDayText(next.moment);
        window_->Open(shown_.name, shown_.description, moment, decision.secondsLeft);
        icon_.ShowMessage(tr("Vesper：即将执行“%1”").arg(shown_.name),
                          tr("将在 %1 执行，还剩 %2 秒。").arg(moment).arg(decision.secondsLeft));
        break;
    }
    case WarningSchedule::Change::Count:
        if (window_)
            window_->SetSecondsLeft(decision.secondsLeft);
        break;
    case WarningSchedule::Change::Close:
        if (window_)
            window_->hide();
        break;
    }
}

void ActionWarning::Close()
{
    schedule_.Stop();
    if (window_)
        window_->hide();
}
