#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

class CIni;

// Where the main window goes: where the user left it, kept in config.ini
// ([Global] WindowLeft and WindowTop), and always whole on a screen that
// exists now, so that a monitor unplugged since leaves no window out of
// reach.
namespace window_placement {

// The stored top left, or nothing when none is stored or a value is no
// number.
std::optional<QPoint> Read(const CIni& settings);
void Write(CIni& settings, const QPoint& topLeft);

// The top left that puts `frame` on the screen it overlaps most (the first
// screen, the primary, when it overlaps none), moved just far enough to lie
// whole on it; a frame larger than the screen keeps its top left corner on
// it. `screens` are the screens' available areas.
QPoint OnScreen(const QRect& frame, const QList<QRect>& screens);

// The top left that centres a frame of `frame` size, title bar and
// borders included, on `area` (a screen's available area), kept whole on
// it; a frame larger than the area keeps its top left corner on it.
QPoint Centred(const QSize& frame, const QRect& area);

}  // namespace window_placement
