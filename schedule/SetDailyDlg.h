#pragma once

#include "schedule/ProblemNotice.h"
#include "schedule/SchedulePage.h"

#include <map>

// The by-day page: six rules, one radio button each, the chosen one
// written to Daily/Type the moment it is clicked.
class SetDailyDlg : public SchedulePage {
    Q_OBJECT
public:
    explicit SetDailyDlg(AppContext& app, QWidget* parent = nullptr);

    void EnableControls() override;

    // Why the last click could not be kept, or empty.
    QString LastProblem() const { return notice_.LastText(); }

private:
    void OnInitDialog();
    void OnRuleClicked(const char* type);

    std::map<int, QWidget*> controls_;
    ProblemNotice notice_{this};
};
