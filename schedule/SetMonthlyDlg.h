#pragma once

#include "schedule/ProblemNotice.h"
#include "schedule/SchedulePage.h"
#include "storage/CppSQLite3.h"

#include <cstdint>
#include <string>
#include <vector>

class CFPSMiniCalendarCtrl;
class COleDateTime;

// The by-month page: six months of a mini calendar in which each click on
// a day adds it to the monthly schedule or takes it out again. The chosen
// days live in monthly.db3 and are drawn in bold red. The file is open
// only while it is read at the start and while a click changes it.
//
// Database problems never end the program and never leave the marks and
// the table telling different stories: a failed change is undone on the
// page and reported in a box that does not block (LastProblem() keeps the
// text).
class SetMonthlyDlg : public SchedulePage {
    Q_OBJECT
public:
    explicit SetMonthlyDlg(AppContext& app, QWidget* parent = nullptr);

    void EnableControls() override;

    CFPSMiniCalendarCtrl* Calendar() const { return calendar_; }

    // The "%m-%d-%Y" keys of the chosen days, in the order they were added.
    const std::vector<std::string>& ChosenDates() const { return chosen_; }

    // What went wrong last with monthly.db3, or empty.
    QString LastProblem() const { return notice_.LastText(); }

    // The calendar's special-day test: `page` is the SetMonthlyDlg.
    static bool IsSpecialDay(const COleDateTime* date, std::uintptr_t page);

private:
    void OnInitDialog();
    void LoadChosenDates(CppSQLite3DB& db);
    void Open(CppSQLite3DB& db) const;
    void OnCalendarClick();
    void OnViewChanged();
    std::string StoredText(const COleDateTime& date) const;
    bool IsChosen(const std::string& key) const;

    std::string path_;
    CFPSMiniCalendarCtrl* calendar_ = nullptr;
    std::vector<std::string> chosen_;
    ProblemNotice notice_{this};
};
