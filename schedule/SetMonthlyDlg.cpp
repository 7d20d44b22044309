#include "schedule/SetMonthlyDlg.h"

#include "storage/DatabaseProblem.h"

#include "controls/DialogTemplate.h"
#include "platform/ExecutablePath.h"
#include "schedule/AppContext.h"
#include "schedule/DateKey.h"
#include "schedule/calendar/FPSMiniCalendarCtrl.h"
#include "timevalue/OleDateTime.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int kCalendarId = 1001;
// Below this the day numbers of the calendar are too small to read.
constexpr int kSmallestReadablePoints = 7;

QString tr(const char* text)
{
    return QCoreApplication::translate("SetMonthlyDlg", text);
}

}  // namespace

SetMonthlyDlg::SetMonthlyDlg(AppContext& app, QWidget* parent)
    : SchedulePage(app, parent)
    , path_(app.Folder + platform::pathSeparator() + "monthly.db3")
{
    DialogBuilder().build(DialogTemplate::load(175), this);
    OnInitDialog();
}

void SetMonthlyDlg::Open(CppSQLite3DB& db) const
{
    // A missing file must be reported, not quietly replaced by an empty
    // one without the table.
    db.SetBusyTimeout(InteractiveBusyTimeoutMs);
    db.Open(path_, true);
}

void SetMonthlyDlg::OnInitDialog()
{
    CppSQLite3DB db;
    bool opened = false;
    try {
        Open(db);
        opened = true;
    } catch (const CppSQLite3Exception& e) {
        notice_.Report(tr("无法打开按月计划的数据库 %1：%2\n已选的日期无法显示，点选的日期也无法保存。")
                           .arg(QString::fromStdString(path_), ProblemNotice::DatabaseReason(e)));
    }

    // Two rows of months where they fit at a readable size, else one row
    // of three whole months, which the arrows then page by three: a page of
    // months cut off or behind a scroll bar shows nothing well.
    calendar_ = new CFPSMiniCalendarCtrl(this);
    calendar_->SetMinFontSize(kSmallestReadablePoints);
    calendar_->setAccessibleName(tr("按月执行的日期"));
    calendar_->Create(CFPSMiniCalendarCtrl::FMC_AUTOSETTINGS | CFPSMiniCalendarCtrl::FMC_NO3DBORDER,
                      QRect(QPoint(8, 2), QPoint(width() - 1, height() - 1)), this, kCalendarId);
    calendar_->m_cSpecialDayColor = QColor(255, 0, 0);
    calendar_->SetSpecialDayTest(&SetMonthlyDlg::IsSpecialDay, reinterpret_cast<std::uintptr_t>(this));
    calendar_->SetLayout(2, 3);
    if (!calendar_->FitsParent())
        calendar_->SetLayout(1, 3);
    connect(calendar_, &CFPSMiniCalendarCtrl::clicked, this, &SetMonthlyDlg::OnCalendarClick);
    connect(calendar_, &CFPSMiniCalendarCtrl::viewChanged, this, &SetMonthlyDlg::OnViewChanged);

    if (opened)
        LoadChosenDates(db);
}

void SetMonthlyDlg::LoadChosenDates(CppSQLite3DB& db)
{
    CppSQLite3Query query;
    try {
        query = db.Query("select * from  monthly");
        while (!query.IsAtEnd()) {
            // A row without a date marks no day.
            if (const auto text = query.TextOf("date"))
                chosen_.push_back(*text);
            query.Advance();
        }
        query.Release();
    } catch (const CppSQLite3Exception& e) {
        query.Release();
        // Half a list would hide chosen days and let a click add them twice.
        chosen_.clear();
        notice_.Report(tr("无法读取按月计划的日期 %1：%2\n已选的日期无法显示，点选的日期可能无法保存。")
                           .arg(QString::fromStdString(path_), ProblemNotice::DatabaseReason(e)));
    }
}

std::string SetMonthlyDlg::StoredText(const COleDateTime& date) const
{
    // Without the installed format the rows would all be empty texts that
    // no check can match and no click can tell apart.
    // The key's own format is written as the key, year in four digits,
    // so that the schedule check finds every day the page marks.
    if (app_.DateFormat.empty() || app_.DateFormat == kDateKeyFormat)
        return DateKey(date);
    return date.Format(app_.DateFormat.c_str());
}

bool SetMonthlyDlg::IsChosen(const std::string& key) const
{
    return std::find(chosen_.begin(), chosen_.end(), key) != chosen_.end();
}

bool SetMonthlyDlg::IsSpecialDay(const COleDateTime* date, std::uintptr_t page)
{
    if (!page || !date)
        return false;
    return reinterpret_cast<const SetMonthlyDlg*>(page)->IsChosen(DateKey(*date));
}

void SetMonthlyDlg::OnCalendarClick()
{
    const COleDateTime date = calendar_->GetSelectedDate();
    if (date.GetStatus() != COleDateTime::valid)
        return;

    const std::string key = DateKey(date);
    const std::string text = StoredText(date);
    const std::vector<std::string> before = chosen_;
    const bool removing = IsChosen(key);
    CppSQLite3DB db;
    CppSQLite3Query query;
    try {
        Open(db);
        if (removing) {
            // The delete takes every row of that date, so every mark of it
            // goes too; a row entered twice would otherwise stay red with
            // nothing left in the table.
            chosen_.erase(std::remove(chosen_.begin(), chosen_.end(), key), chosen_.end());
            query = db.Query("delete from monthly where date = ?", {text});
        } else {
            chosen_.push_back(key);
            query = db.Query("insert into monthly (date) values (?)", {text});
        }
        query.Release();
    } catch (const CppSQLite3Exception& e) {
        query.Release();
        chosen_ = before;
        const QString what = removing ? tr("无法从 %1 删除日期 %2：%3\n该日期仍在按月计划中。")
                                      : tr("无法把日期 %2 写入 %1：%3\n该日期没有加入按月计划。");
        notice_.Report(what.arg(QString::fromStdString(path_), QString::fromStdString(key), ProblemNotice::DatabaseReason(e)));
    }

    emit ruleChanged();
    // The clicked day shows only whether it is chosen, not that it was hit.
    calendar_->ClearSelection();
    calendar_->update();
    repaint();
}

void SetMonthlyDlg::OnViewChanged()
{
    calendar_->update();
    repaint();
}

void SetMonthlyDlg::EnableControls()
{
    calendar_->setEnabled(!app_.IsCountdown());
    calendar_->m_cBackColor = app_.IsCountdown() ? QColor(183, 182, 179) : palette().color(QPalette::Base);
    calendar_->update();
    repaint();
}
