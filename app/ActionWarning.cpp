/*
 * Turns each schedule decision into what the user sees: an Open shows the warning window and posts
 * a notification, and later decisions update or hide that same window. Clicks on its buttons go
 * out again as this object's own signals, so the receiver never deals with the window.
 */
#include "app/ActionWarning.h"

#include "app/NotificationIcon.h"
#include "app/WarningWindow.h"
#include "firing/FiringTexts.h"
#include "firing/TriggerTexts.h"

ActionWarning::ActionWarning(NotificationIcon& icon, QObject* parent) : QObject(parent), icon_(icon)
{
}

ActionWarning::~ActionWarning() = default;

void ActionWarning::Apply(const WarningSchedule::Decision& decision, const QString& moment, const Action& action)
{
    switch (decision.change) {
    case WarningSchedule::Change::None:
        break;
    case WarningSchedule::Change::Open:
        // Built at the first Open and then reused, so the signals are connected once; connecting
        // at every Open would deliver one click several times.
        if (!window_) {
            window_ = std::make_unique<WarningWindow>();
            // The icon is taken only here, so SetWindowIcon must come before the first Open.
            window_->setWindowIcon(windowIcon_);
            connect(window_.get(), &WarningWindow::carryOutNowClicked, this, &ActionWarning::carryOutNowClicked);
            connect(window_.get(), &WarningWindow::postponeClicked, this, &ActionWarning::postponeClicked);
            connect(window_.get(), &WarningWindow::cancelClicked, this, &ActionWarning::cancelClicked);
        }
        window_->Open(action.name, action.description, moment, decision.secondsLeft, action.happened);
        icon_.ShowMessage(tr("Vesper：即将执行“%1”").arg(action.name),
                          action.happened.isEmpty()
                              ? tr("将在 %1 执行，还剩 %2。").arg(moment, SpanText(decision.secondsLeft))
                              : AwaitedEventWarningText(action.happened, decision.secondsLeft, action.name));
        break;
    case WarningSchedule::Change::Count:
        if (window_)
            window_->SetSecondsLeft(decision.secondsLeft);
        break;
    case WarningSchedule::Change::Hold:
        if (window_)
            window_->SetPutOff();
        break;
    case WarningSchedule::Change::Close:
        // Hidden rather than destroyed, ready for the next Open; before the first one there is
        // nothing to hide.
        if (window_)
            window_->hide();
        break;
    }
}

void ActionWarning::Close()
{
    if (window_)
        window_->hide();
}
