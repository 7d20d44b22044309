#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Keeps a window out of sight that was asked to start there where no
// notification area can hold it (--hide, --login): minimised, in the
// taskbar, whatever the window manager does, and even before there is one.
//
// A window mapped while no window manager runs (the first moments of a
// login, a bare X server) is simply on the screen: it is kept unmapped
// until one runs, then minimised. A window manager that comes up at the
// same moment as the window finds it on the screen and may pass it over
// (then it is mapped again) or take it over as a normal window; that is
// undone, once: a restore of a window that was
// painted while minimised, or one in the first seconds, comes before anyone
// could have looked for it. The watch ends with the first key or click in
// the window, or when a request shows it.
class MinimisedStart : public QObject {
    Q_OBJECT
public:
    // What the window system is asked: whether minimising can keep a window
    // out of sight at this moment, and whether a window is in the care of
    // the window manager.
    struct WindowSystem {
        bool (*windowManagerRunning)();
        bool (*windowManaged)(unsigned long long nativeWindow);
    };

    // Minimises window and watches it.
    static void Minimise(QWidget& window, WindowSystem system);
    // The user (or a request) brings it up: nothing is done again.
    static void Stop(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How long after the start a window manager may still take the window
    // over: the time a desktop takes to come up beside its login entries.
    static constexpr qint64 TakeOverMs = 10000;
    // How often a window kept unmapped looks for a window manager, and a
    // minimised one whether the window manager has taken it.
    static constexpr int LookMs = 500;
    static constexpr int ManagedLooks = 6;

    MinimisedStart(QWidget& window, WindowSystem system);
    void MinimiseOrWait();
    void LookAgain();

    QWidget& window_;
    WindowSystem system_;
    int managedLooks_ = 0;
    bool waiting_ = false;  // for a window manager, the window unmapped
    bool seenWhileMinimised_ = false;
    QElapsedTimer sinceMinimised_;
    QTimer look_;
};
