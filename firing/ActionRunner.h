#pragma once

#include "firing/ActionList.h"
#include "platform/ActionResult.h"

#include <QObject>
#include <QString>

#include <memory>

namespace platform {
class PowerActions;
class ProgramLauncher;
}  // namespace platform

// Carries an action out without holding the window up: logind or the
// session manager may take minutes to answer while polkit asks for a
// password, so the power actions run on a thread of their own and their
// outcome arrives later, on the thread that owns the runner.
class ActionRunner : public QObject {
    Q_OBJECT
public:
    // `inBackground` false runs every action at once, on the caller's
    // thread: for fakes in tests, which answer at once anyway.
    ActionRunner(platform::PowerActions& power, platform::ProgramLauncher& launcher, bool inBackground,
                 QObject* parent = nullptr);
    ~ActionRunner() override;

    void Run(const ActionRow& row, bool force);
    // How many power actions have not answered yet.
    int Pending() const { return pending_; }

signals:
    // The outcome of one Run; `result.ok` false only for a real refusal or
    // failure, with `result.error` saying what the system said.
    void finished(const QString& name, const platform::ActionResult& result);

private:
    struct Link;

    platform::PowerActions& power_;
    platform::ProgramLauncher& launcher_;
    bool inBackground_;
    int pending_ = 0;
    std::shared_ptr<Link> link_;
};
