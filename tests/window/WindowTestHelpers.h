#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace window_tests {

// Runs `act` on the next pop-up or modal window of type T, once the code
// under test has opened it and waits in its own event loop. Looks again
// every few milliseconds, since a menu's loop may still be winding down
// when the next window is due; gives up, closing whatever is open, after
// some hundred looks so that a missing window fails the test instead of
// hanging it. The watch can be called off through what it returns.
template <class T> QPointer<QTimer> onNext(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    auto looks = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, looks] {
        T* found = qobject_cast<T*>(QApplication::activePopupWidget());
        if (!found)
            found = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!found && ++*looks < 400)
            return;
        timer->stop();
        timer->deleteLater();
        if (found) {
            act(found);
        } else if (QWidget* stuck = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                                      : QApplication::activeModalWidget()) {
            stuck->close();
        }
    });
    timer->start();
    return timer;
}

inline void callOff(const QPointer<QTimer>& watch)
{
    if (watch) {
        watch->stop();
        watch->deleteLater();
    }
}

}  // namespace window_tests
