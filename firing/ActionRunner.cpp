#include "firing/ActionRunner.h"

#include "firing/PowerDispatch.h"
#include "platform/PowerActions.h"
#include "platform/ProgramLauncher.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

// What a background call and the runner share: the call may outlive the
// runner (the user quits while polkit still asks), and then delivers to
// nobody.
struct ActionRunner::Link {
    std::mutex mutex;
    ActionRunner* runner = nullptr;
};

ActionRunner::ActionRunner(platform::PowerActions& power, platform::ProgramLauncher& launcher, bool inBackground,
                           QObject* parent)
    : QObject(parent), power_(power), launcher_(launcher), inBackground_(inBackground), link_(std::make_shared<Link>())
{
    link_->runner = this;
}

ActionRunner::~ActionRunner()
{
    const std::lock_guard<std::mutex> lock(link_->mutex);
    link_->runner = nullptr;
}

void ActionRunner::Run(const ActionRow& row, bool force)
{
    const int id = static_cast<int>(row.id);
    const bool power = IsBuiltInActionId(id);
    if (!inBackground_ || !power) {
        // Starting a program returns at once; so do fakes.
        emit finished(row.name, PerformActionById(id, row.run, force, power_, launcher_));
        return;
    }
    ++pending_;
    std::thread([link = link_, &powerActions = power_, &launcher = launcher_, id, row, force] {
        const platform::ActionResult result = PerformActionById(id, row.run, force, powerActions, launcher);
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->runner)
            return;
        ActionRunner* runner = link->runner;
        QMetaObject::invokeMethod(
            runner,
            [runner, name = row.name, result] {
                --runner->pending_;
                emit runner->finished(name, result);
            },
            Qt::QueuedConnection);
    }).detach();
}
