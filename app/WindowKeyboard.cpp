#include "app/WindowKeyboard.h"

#include "controls/XTabCtrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

WindowKeyboard::WindowKeyboard(CXTabCtrl& tabs, std::function<void(int)> choosePage, std::function<void()> about,
                               QObject* parent)
    : QObject(parent), tabs_(tabs), choosePage_(std::move(choosePage)), about_(std::move(about))
{
}

void WindowKeyboard::SetOrder(const std::vector<QWidget*>& beforePages, const std::vector<QWidget*>& pages,
                              const std::vector<QWidget*>& afterPages) const
{
    std::vector<QWidget*> chain = beforePages;
    for (QWidget* page : pages) {
        // A hidden page's controls stay in the chain; Tab passes over what
        // is not shown, so only the page under the tab bar is entered.
        for (QObject* child : page->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            if (control && control->focusPolicy() != Qt::NoFocus)
                chain.push_back(control);
        }
    }
    chain.insert(chain.end(), afterPages.begin(), afterPages.end());
    QWidget* previous = nullptr;
    for (QWidget* control : chain) {
        if (!control)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

int WindowKeyboard::NextTab(int from, int step) const
{
    const int count = tabs_.count();
    for (int i = 1; i < count; ++i) {
        const int candidate = ((from + step * i) % count + count) % count;
        if (tabs_.TabEnabled(candidate))
            return candidate;
    }
    return from;
}

bool WindowKeyboard::Handle(QKeyEvent& event)
{
    const bool ctrl = event.modifiers() & Qt::ControlModifier;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    int step = 0;
    if (ctrl && (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab))
        step = shift || event.key() == Qt::Key_Backtab ? -1 : 1;
    else if (ctrl && event.key() == Qt::Key_PageDown)
        step = 1;
    else if (ctrl && event.key() == Qt::Key_PageUp)
        step = -1;
    if (step != 0) {
        const int current = tabs_.GetCurSel();
        const int next = NextTab(current, step);
        if (next != current) {
            tabs_.SetCurSel(next);
            if (choosePage_)
                choosePage_(next);
        }
        return true;
    }

    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return presses the button that has the focus, as Space does; on
        // any other control it does nothing here, and never closes the
        // window.
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
            button && button->isEnabled() && button->isVisible() && !event.isAutoRepeat()) {
            button->click();
            return true;
        }
        return false;
    case Qt::Key_F1:
        // Linux window managers offer no way to add an item to a window's
        // own menu, so About sits where Linux users look for it: F1 and
        // the window's context menu.
        if (about_)
            about_();
        return true;
    default:
        return false;
    }
}
