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
#include <QSignalBlocker>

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
    // The drop-down calendar is made when the picker is first pressed or
    // typed into, not with the window: most starts never open it, and it
    // is a large widget.
    picker_->installEventFilter(this);

    // Until a date is stored the picker shows none and asks for one: a date
    // on the screen that is not the rule would have Start and the line
    // before it speak of a date the user never chose. The day before the
    // first the picker allows stands for "none".
    noDate_ = picker_->minimumDate().addDays(-1);
    picker_->setMinimumDate(noDate_);
    picker_->setSpecialValueText(tr("请选择日期"));
    picker_->setDate(noDate_);

    OnInitDialog();
    // A date set with the keyboard or the wheel counts as much as one
    // picked in the calendar; loading the stored date above writes nothing.
    connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (date.isValid() && date != noDate_)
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
    // What the picker cannot show it refuses, showing no date: the stored
    // text stays as it was until the user picks one.
    if (date.isValid() && date > noDate_ && date <= picker_->maximumDate())
        picker_->setDate(date);
}

void SetYearlyDlg::EnsureCalendar()
{
    if (popup_)
        return;
    // Weeks start on Sunday, as in the monthly page's calendar, whatever
    // the locale says.
    picker_->calendarWidget()->setFirstDayOfWeek(Qt::Sunday);
    // The popup is a window of its own; its hiding is the one moment the
    // calendar closes, whether a day was picked, Escape was pressed or the
    // user clicked elsewhere.
    popup_ = picker_->calendarWidget()->window();
    popup_->installEventFilter(this);
}

QDateEdit* SetYearlyDlg::Picker() const
{
    const_cast<SetYearlyDlg*>(this)->EnsureCalendar();
    return picker_;
}

bool SetYearlyDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Before the picker sees the press or the key that would drop its
    // calendar down.
    if (watched == picker_
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::KeyPress))
        EnsureCalendar();
    // With no date yet the calendar opens on today, not on the stand-in.
    if (watched == popup_ && event->type() == QEvent::Show && picker_->date() == noDate_) {
        const platform::SystemTime now = platform::localClock().localTime();
        const QSignalBlocker quiet(picker_->calendarWidget());
        picker_->calendarWidget()->setCurrentPage(now.wYear, now.wMonth);
        picker_->calendarWidget()->setSelectedDate(QDate(now.wYear, now.wMonth, now.wDay));
    }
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
    const QDate picked = PickedDate();
    // Closed without a pick while no date was chosen: there is nothing to
    // store, and nothing went wrong.
    if (picked.isValid() && picked == noDate_)
        return;
    Store(picked);
}

bool SetYearlyDlg::ShowsADate() const
{
    return picker_->date() != noDate_;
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
