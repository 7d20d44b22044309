#include "schedule/SetDailyDlg.h"

#include "controls/DialogTemplate.h"
#include "schedule/AppContext.h"

#include <QRadioButton>

#include <string>

namespace {

struct DailyRule {
    int controlId;
    const char* type;
};

// In the order the stored value is matched and the buttons are enabled.
constexpr DailyRule kRules[] = {
    {1049, "EveryDay"}, {1036, "No67"}, {1038, "No7"}, {1040, "Only6"}, {1039, "Only7"}, {1041, "Only67"},
};

}  // namespace

SetDailyDlg::SetDailyDlg(AppContext& app, QWidget* parent)
    : SchedulePage(app, parent)
{
    controls_ = DialogBuilder().build(DialogTemplate::load(172), this);
    for (const DailyRule& rule : kRules) {
        auto* button = qobject_cast<QRadioButton*>(controls_[rule.controlId]);
        // Clicked, not toggled: a click on the rule already on is written
        // again, and filling the page from the file writes nothing.
        connect(button, &QRadioButton::clicked, this, [this, type = rule.type] { OnRuleClicked(type); });
    }
    OnInitDialog();
}

void SetDailyDlg::OnInitDialog()
{
    const std::string type = app_.Settings.ReadText("Daily", "Type", "");
    for (const DailyRule& rule : kRules) {
        if (type == rule.type) {
            qobject_cast<QRadioButton*>(controls_[rule.controlId])->setChecked(true);
            return;
        }
    }
}

void SetDailyDlg::OnRuleClicked(const char* type)
{
    app_.Settings.WriteText("Daily", "Type", type);
    notice_.CheckWrite(app_.Settings);
    emit ruleChanged();
}

void SetDailyDlg::EnableControls()
{
    for (const DailyRule& rule : kRules)
        controls_[rule.controlId]->setEnabled(!app_.IsCountdown());
}
