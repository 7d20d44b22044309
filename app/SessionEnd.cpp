#include "app/SessionEnd.h"

#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdlib>

namespace SessionEnd {

namespace {
bool ending = false;
std::function<void()> atExit;
bool exitHookInstalled = false;

void OnExit()
{
    // Taken out first: whatever it calls cannot bring it back.
    const std::function<void()> call = std::move(atExit);
    atExit = nullptr;
    if (call) {
        Begin();
        call();
    }
}

// Qt's application object hears the session manager's "die" (and a
// platform's request to terminate) as a Quit event; nothing of Vesper's
// sends one, as its own exits call QCoreApplication::exit.
class QuitFilter : public QObject {
public:
    QuitFilter(QObject* parent, std::function<void()> onQuit) : QObject(parent), onQuit_(std::move(onQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            onQuit_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> onQuit_;
};
}  // namespace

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

void WatchExit(std::function<void()> ending)
{
    atExit = std::move(ending);
    if (!exitHookInstalled) {
        exitHookInstalled = true;
        std::atexit(&OnExit);
    }
}

void EndOfRun()
{
    atExit = nullptr;
}

void Watch(QObject* context, std::function<void()> ending)
{
    const auto endNow = [ending] {
        Begin();
        ending();
        // Every event loop returns, whether the window is shown, hidden in
        // the notification area or under a dialog of ours; no window is
        // asked to close, so nothing asks the user or stops the schedule.
        QCoreApplication::exit(0);
    };
    platform::watchTermination(context, endNow);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new QuitFilter(context, endNow));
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
