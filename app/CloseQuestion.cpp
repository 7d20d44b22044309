#include "app/CloseQuestion.h"

#include "app/NotificationIcon.h"
#include "app/SessionEnd.h"
#include "firing/TimerModel.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

namespace CloseQuestion {

Choice Ask(QWidget* parent, bool trayAvailable)
{
    QMessageBox box(QMessageBox::Question, Title, Text, QMessageBox::NoButton, parent);
    // Only the label depends on the tray; the caller gets KeepRunning either way and must itself
    // hide or minimise.
    QPushButton* keep = box.addButton(trayAvailable ? KeepRunningInTray : KeepRunningMinimised, QMessageBox::AcceptRole);
    QPushButton* quit = box.addButton(Quit, QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(Stay, QMessageBox::RejectRole);
    // Enter keeps the schedule; Escape keeps everything as it is.
    box.setDefaultButton(keep);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == keep)
        return Choice::KeepRunning;
    if (box.clickedButton() == quit)
        return Choice::Quit;
    // Reached for the stay button, Escape or a closed box.
    return Choice::Stay;
}

bool Confirm(QWidget& window, TimerModel& timer, NotificationIcon& icon)
{
    // The session's end closes windows without a person to ask, and must
    // leave the schedule armed for the next login.
    if (SessionEnd::IsEnding() || !timer.IsRunning())
        return true;
    const Choice choice = Ask(&window, icon.IsShownOnDesktop() || QSystemTrayIcon::isSystemTrayAvailable());
    // The timer may have stopped while the question was open (--stop from
    // a terminal, a countdown that ran out): nothing is left to keep
    // running, and the window closes as it would have without the question.
    if (!timer.IsRunning())
        return choice != Choice::Stay;
    switch (choice) {
    case Choice::KeepRunning:
        if (icon.OnHideRequested())
            window.QWidget::setVisible(false);  // not hide(): that would end the modal run
        else
            window.showMinimized();
        return false;
    case Choice::Quit:
        timer.Stop();
        return true;
    case Choice::Stay:
        break;
    }
    return false;
}

}  // namespace CloseQuestion
