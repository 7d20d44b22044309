#pragma once

#include "firing/ActionList.h"
#include "firing/LoginArming.h"
#include "firing/TimerChoices.h"
#include "firing/TimerModel.h"

#include <memory>
#include <string>

struct AppContext;

// The model every face of Vesper shares: the user's choices, the action
// list and the one running timer, for the folder of one AppContext. The
// window, the tray, the command line and the start at login are handed
// this and nothing else.
class VesperCore {
public:
    VesperCore(AppContext& app, TimerModel::Services services);
    ~VesperCore();
    VesperCore(const VesperCore&) = delete;
    VesperCore& operator=(const VesperCore&) = delete;

    AppContext& App() { return app_; }
    TimerChoices& Choices() { return choices_; }
    ActionList& Actions() { return actions_; }
    TimerModel& Timer() { return *timer_; }
    LoginArming& Login() { return *login_; }

    // Whether the rule of schedule page `page` allows the day of `day`.
    FiringPlan::Answer ScheduledOn(int page, const platform::SystemTime& day);

private:
    AppContext& app_;
    TimerChoices choices_;
    ActionList actions_;
    std::unique_ptr<TimerModel> timer_;
    std::unique_ptr<LoginArming> login_;
    std::string lastMonthlyProblem_;
};
