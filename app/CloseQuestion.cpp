/*
 * Puts the question in a modal box and turns the clicked button into a Choice.
 */
#include "app/CloseQuestion.h"

#include <QMessageBox>
#include <QPushButton>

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

}  // namespace CloseQuestion
