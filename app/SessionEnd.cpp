#include "app/SessionEnd.h"

#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

namespace SessionEnd {

namespace {
bool ending = false;
}

bool IsEnding()
{
    return ending;
}

void Begin()
{
    ending = true;
}

void Reset()
{
    ending = false;
}

void Watch(QObject* context, std::function<void()> ending)
{
    platform::watchTermination(context, [ending] {
        Begin();
        ending();
        // Every event loop returns, whether the window is shown, hidden in
        // the notification area or under a dialog of ours; no window is
        // asked to close, so nothing asks the user or stops the schedule.
        QCoreApplication::exit(0);
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Settings are written the moment they are made: there is nothing to
        // save, only the question on closing to leave out.
        QObject::connect(gui, &QGuiApplication::commitDataRequest, context, [ending](QSessionManager&) {
            Begin();
            ending();
        });
        QObject::connect(gui, &QCoreApplication::aboutToQuit, context, [ending] {
            Begin();
            ending();
        });
    }
}

}  // namespace SessionEnd
