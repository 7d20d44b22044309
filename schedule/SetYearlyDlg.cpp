#include "schedule/SetYearlyDlg.h"

#include "controls/DialogTemplate.h"
#include "platform/Clock.h"
#include "schedule/AppContext.h"
#include "schedule/DateKey.h"
#include "timevalue/OleDateTime.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QMessageBox>

#include <cstdlib>
#include <string>

namespace {

int NumberAt(const std::string& text, std::size_t pos, std::size_t count)
{
    if (pos >= text.size())
        return 0;
    return std::atoi(text.substr(pos, count).c_str());
}

}  // namespace

SetYearlyDlg::SetYearlyDlg(AppContext& app, QWidget* parent)
    : SchedulePage(app, parent)
{
    const auto controls = DialogBuilder().build(DialogTemplate::load(174), this);
    picker_ = qobject_cast<QDateEdit*>(controls.at(1042));
    picker_->setCalendarPopup(true);
    // Weeks start on Sunday, as in the monthly page's calendar, whatever
    // the locale says.
    picker_->calendarWidget()->setFirstDayOfWeek(Qt::Sunday);

    // The popup is a window of its own; its hiding is the one moment the
    // calendar closes, whether a day was picked, Escape was pressed or the
    // user clicked elsewhere.
    popup_ = picker_->calendarWidget()->window();
    popup_->installEventFilter(this);

    // A fresh picker shows today as this program's clock has it, so that a
    // stored value that is no date leaves a known date in place.
    const platform::SystemTime now = platform::localClock().localTime();
    picker_->setDate(QDate(now.wYear, now.wMonth, now.wDay));

    OnInitDialog();
    // A date set with the keyboard or the wheel counts as much as one
    // picked in the calendar; loading the stored date above writes nothing.
    connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (date.isValid())
            Store(date);
    });
}

void SetYearlyDlg::OnInitDialog()
{
    const std::string text = app_.Settings.ReadText("Yearly", "date", "");
    const int year = std::atoi(text.size() > 4 ? text.substr(text.size() - 4).c_str() : text.c_str());
    const int month = NumberAt(text, 0, 2);
    const int day = NumberAt(text, 3, 2);
    const QDate date(year, month, day);
    // What the picker cannot show it refuses, keeping the date it has.
    if (date.isValid() && date >= picker_->minimumDate() && date <= picker_->maximumDate())
        picker_->setDate(date);
}

bool SetYearlyDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == popup_ && event->type() == QEvent::Hide)
        OnDateCloseUp();
    return SchedulePage::eventFilter(watched, event);
}

QDate SetYearlyDlg::PickedDate() const
{
    return picker_->date();
}

void SetYearlyDlg::OnDateCloseUp()
{
    Store(PickedDate());
}

void SetYearlyDlg::Store(const QDate& picked)
{
    // The text is made from the date's own parts, so a day before 1970 is
    // written as faithfully as any other.
    COleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    if (picked.isValid())
        date.SetDate(picked.year(), picked.month(), picked.day());
    if (date.GetStatus() != COleDateTime::valid) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vesper"), QStringLiteral("Time not set!"), QMessageBox::Ok,
                        this);
        // Modal to the main window only: the warning before an action must
        // stay clickable.
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        return;
    }
    app_.Settings.WriteText("Yearly", "date", DateKey(date).c_str());
    notice_.CheckWrite(app_.Settings);
    emit ruleChanged();
}

void SetYearlyDlg::EnableControls()
{
    picker_->setEnabled(!app_.IsCountdown());
}
