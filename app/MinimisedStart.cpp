#include "app/MinimisedStart.h"

#include <QEvent>
#include <QWidget>

namespace {

MinimisedStart* WatcherOf(QWidget& window)
{
    return window.findChild<MinimisedStart*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

MinimisedStart::MinimisedStart(QWidget& window, WindowSystem system)
    : QObject(&window), window_(window), system_(system)
{
    look_.setInterval(LookMs);
    connect(&look_, &QTimer::timeout, this, &MinimisedStart::LookAgain);
    window_.installEventFilter(this);
}

void MinimisedStart::Minimise(QWidget& window, WindowSystem system)
{
    MinimisedStart* watcher = WatcherOf(window);
    if (!watcher)
        watcher = new MinimisedStart(window, system);
    watcher->managedLooks_ = ManagedLooks;
    watcher->MinimiseOrWait();
}

void MinimisedStart::Stop(QWidget& window)
{
    delete WatcherOf(window);
}

void MinimisedStart::MinimiseOrWait()
{
    waiting_ = !system_.windowManagerRunning();
    if (waiting_) {
        // Not hide(): a dialog's would end its run, and the program.
        window_.QWidget::setVisible(false);
    } else {
        seenWhileMinimised_ = false;
        sinceMinimised_.start();
        window_.showMinimized();
    }
    look_.start();
}

void MinimisedStart::LookAgain()
{
    if (waiting_) {
        if (system_.windowManagerRunning())
            MinimiseOrWait();
        return;
    }
    if (!window_.isMinimized() || managedLooks_ <= 0) {
        look_.stop();
        return;
    }
    --managedLooks_;
    if (!system_.windowManaged(window_.winId())) {
        // Passed over: mapped afresh, it is the window manager's to take.
        window_.QWidget::setVisible(false);
        MinimiseOrWait();
    }
}

bool MinimisedStart::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        if (window_.isMinimized())
            seenWhileMinimised_ = true;
        break;
    case QEvent::WindowStateChange:
        if (!window_.isMinimized() && !waiting_
            && (seenWhileMinimised_ || !sinceMinimised_.hasExpired(TakeOverMs))) {
            // Once: a second restore is the user's. After the event: the
            // window's state is still being changed.
            deleteLater();
            QTimer::singleShot(0, &window_, [window = &window_] { window->showMinimized(); });
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
        deleteLater();
        break;
    default:
        break;
    }
    return false;
}
