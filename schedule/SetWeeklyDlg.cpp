#include "schedule/SetWeeklyDlg.h"

#include "controls/DialogTemplate.h"
#include "schedule/AppContext.h"

#include <QCheckBox>

namespace {

struct WeekdayBox {
    int controlId;
    const char* key;
};

// Monday first, as the keys run; W7 is Sunday.
constexpr WeekdayBox kDays[] = {
    {1036, "W1"}, {1037, "W2"}, {1038, "W3"}, {1039, "W4"}, {1040, "W5"}, {1041, "W6"}, {1042, "W7"},
};

}  // namespace

SetWeeklyDlg::SetWeeklyDlg(AppContext& app, QWidget* parent)
    : SchedulePage(app, parent)
{
    controls_ = DialogBuilder().build(DialogTemplate::load(1545), this);
    for (const WeekdayBox& day : kDays) {
        auto* box = qobject_cast<QCheckBox*>(controls_[day.controlId]);
        // Only a user's click writes, and only the day clicked.
        connect(box, &QCheckBox::clicked, this, [this, key = day.key](bool checked) { OnDayClicked(key, checked); });
    }
    OnInitDialog();
}

void SetWeeklyDlg::OnInitDialog()
{
    for (const WeekdayBox& day : kDays) {
        // Anything but the exact "1" ("true", "yes", blank) is not a
        // chosen day to the schedule check, so the box must not claim it is.
        const bool chosen = app_.Settings.ReadText("Weekly", day.key, "") == "1";
        qobject_cast<QCheckBox*>(controls_[day.controlId])->setChecked(chosen);
    }
}

void SetWeeklyDlg::OnDayClicked(const char* key, bool checked)
{
    app_.Settings.WriteText("Weekly", key, checked ? "1" : "0");
    notice_.CheckWrite(app_.Settings);
    emit ruleChanged();
}

void SetWeeklyDlg::EnableControls()
{
    for (const WeekdayBox& day : kDays)
        controls_[day.controlId]->setEnabled(!app_.IsCountdown());
}
