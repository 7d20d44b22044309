#pragma once

#include <QWidget>

struct AppContext;

// A page of the schedule tabs. Each page stores its own rule the moment the
// user changes it; the main window only tells it when countdown mode is
// switched on or off.
class SchedulePage : public QWidget {
    Q_OBJECT
public:
    explicit SchedulePage(AppContext& app, QWidget* parent = nullptr) : QWidget(parent), app_(app) {}

    // Enables the page's controls in clock mode and greys them in
    // countdown mode, from the application's countdown flag.
    virtual void EnableControls() = 0;

signals:
    // The page stored a change of its rule; whoever looks ahead in the
    // schedule looks again.
    void ruleChanged();

protected:
    AppContext& app_;
};
