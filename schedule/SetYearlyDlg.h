#pragma once

#include "schedule/ProblemNotice.h"
#include "schedule/SchedulePage.h"

#include <QDate>

class QDateEdit;

// The by-year page: one date picker. The date is stored as Yearly/date
// when the picker's calendar closes or the date is changed by a key or
// the wheel. With no usable date stored, the picker shows none and asks
// for one ("请选择日期").
class SetYearlyDlg : public SchedulePage {
    Q_OBJECT
public:
    explicit SetYearlyDlg(AppContext& app, QWidget* parent = nullptr);

    void EnableControls() override;

    // The picker, with its drop-down calendar made.
    QDateEdit* Picker() const;
    // False while the picker asks for a date.
    bool ShowsADate() const;

    // Why the last close of the calendar stored nothing, or empty.
    QString LastProblem() const { return notice_.LastText(); }

    // Stores the picked date; runs each time the drop-down calendar closes.
    void OnDateCloseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The picker's date; a seam for the case of a picker that holds none.
    virtual QDate PickedDate() const;

private:
    void OnInitDialog();
    void Store(const QDate& picked);
    void EnsureCalendar();

    QDateEdit* picker_ = nullptr;
    QWidget* popup_ = nullptr;
    QDate noDate_;
    ProblemNotice notice_{this};
};
