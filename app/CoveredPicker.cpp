/*
 * Filters clicks, wheel turns, context-menu requests and keys bound for a picker or its child
 * widgets, and swallows them while a counter display overlaps it. If the loop is idle, the
 * swallowed event also uncovers the picker and gives it focus, so the next one gets through.
 */
#include "app/CoveredPicker.h"

#include "controls/StaticCounter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

CoveredPicker::CoveredPicker(QWidget& picker, CStaticCounter& display, std::function<bool()> loopRunning,
                             QObject* parent)
    : QObject(parent), picker_(picker), display_(display), loopRunning_(std::move(loopRunning))
{
    picker_.installEventFilter(this);
    // The picker's text field and arrows are widgets of their own.
    for (QWidget* part : picker_.findChildren<QWidget*>())
        part->installEventFilter(this);
}

bool CoveredPicker::IsCovered() const
{
    // Both geometries are relative to their own parent widget, so the overlap test holds only
    // while display and picker share one parent.
    return !display_.isHidden() && display_.geometry().intersects(picker_.geometry());
}

bool CoveredPicker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        break;
    case QEvent::KeyPress: {
        // Tab only moves on; it changes nothing under the display.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return QObject::eventFilter(watched, event);
        break;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
    if (!IsCovered())
        return QObject::eventFilter(watched, event);
    // An empty loopRunning_ counts as not running.
    if (!(loopRunning_ && loopRunning_())) {
        display_.MakeInvisible();
        picker_.setFocus(Qt::OtherFocusReason);
    }
    return true;
}
