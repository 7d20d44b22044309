#pragma once

#include "schedule/ProblemNotice.h"
#include "schedule/SchedulePage.h"

#include <map>

// The by-week page: a box per weekday, each written to its own key of
// section Weekly the moment it is ticked or cleared.
class SetWeeklyDlg : public SchedulePage {
    Q_OBJECT
public:
    explicit SetWeeklyDlg(AppContext& app, QWidget* parent = nullptr);

    void EnableControls() override;

    // Why the last click could not be kept, or empty.
    QString LastProblem() const { return notice_.LastText(); }

private:
    void OnInitDialog();
    void OnDayClicked(const char* key, bool checked);

    std::map<int, QWidget*> controls_;
    ProblemNotice notice_{this};
};
