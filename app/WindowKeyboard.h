#pragma once

#include <QObject>

#include <functional>
#include <vector>

class CXTabCtrl;
class QKeyEvent;
class QWidget;

// The main window's keyboard. Tab runs through the controls in reading
// order, top to bottom and left to right, and goes from the tab bar into
// the page shown under it before going on. Ctrl+Tab and Ctrl+Page Down
// (with Shift, or Ctrl+Page Up: backwards) move between the schedule tabs
// that can be chosen now; Return presses the focused button. Neither
// Return nor Escape ever closes the window.
class WindowKeyboard : public QObject {
    Q_OBJECT
public:
    // `choosePage` makes a tab the user's choice; `about` opens the about
    // box (F1).
    WindowKeyboard(CXTabCtrl& tabs, std::function<void(int)> choosePage, std::function<void()> about,
                   QObject* parent = nullptr);

    // Chains `order` for Tab, each schedule page's own controls following
    // the tab bar, in the order each page made them.
    void SetOrder(const std::vector<QWidget*>& beforePages, const std::vector<QWidget*>& pages,
                  const std::vector<QWidget*>& afterPages) const;

    // True when the key was the window's and is used up.
    bool Handle(QKeyEvent& event);

    // The tab after (`step` 1) or before (-1) `from` that can be chosen
    // now, going round; `from` itself when no other can.
    int NextTab(int from, int step) const;

private:
    CXTabCtrl& tabs_;
    std::function<void(int)> choosePage_;
    std::function<void()> about_;
};
