/*
 * Puts the window back at its stored position on construction, then follows it through an event
 * filter. A Move event starts a timer whose timeout writes the new position to the settings; a
 * Hide event writes a pending move at once and remembers the place for the next show. A Show event
 * schedules two passes that fit the framed window to the screen. On Wayland positions are neither
 * applied nor stored.
 */
#include "app/PlacementKeeper.h"

#include "app/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// A Wayland client neither learns nor chooses where its window is.
bool PlacesItsWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

PlacementKeeper::PlacementKeeper(QWidget& window, CIni& settings)
    : QObject(&window), window_(window), settings_(settings)
{
    rest_.setObjectName(QStringLiteral("placementWrite"));
    rest_.setSingleShot(true);
    rest_.setInterval(RestMs);
    connect(&rest_, &QTimer::timeout, this, &PlacementKeeper::Keep);
    placement_ = window_placement::Read(settings_);
    Restore(placement_);
    // Installed after Restore, so the move made there does not pass through eventFilter.
    window_.installEventFilter(this);
}

void PlacementKeeper::RestoreBeforeShow()
{
    // Where it was hidden from: a window manager would place it anew.
    Restore(hiddenAt_ ? hiddenAt_ : placement_);
}

void PlacementKeeper::Restore(const std::optional<QPoint>& topLeft)
{
    if (!topLeft || !PlacesItsWindows())
        return;
    const QSize frame = window_.isVisible() ? window_.frameGeometry().size() : window_.size();
    window_.move(window_placement::OnScreen(QRect(*topLeft, frame), Screens()));
}

QList<QRect> PlacementKeeper::Screens() const
{
    QList<QRect> screens;
    // The primary screen goes first because FitFrame falls back on the first entry when the window
    // has no screen.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    return screens;
}

void PlacementKeeper::FitFrame()
{
    if (!PlacesItsWindows() || !window_.isVisible() || window_.isMinimized())
        return;
    const QList<QRect> screens = Screens();
    if (screens.isEmpty())
        return;
    const QRect frame = window_.frameGeometry();
    QPoint place;
    if (placement_ || hiddenAt_) {
        place = window_placement::OnScreen(frame, screens);
    } else {
        const QScreen* screen = window_.screen();
        place = window_placement::Centred(frame.size(), screen ? screen->availableGeometry() : screens.constFirst());
    }
    if (place == frame.topLeft())
        return;
    // Set before move(), since the Move event can arrive during that call and eventFilter must
    // already recognise it.
    fittedTo_ = place;
    window_.move(place);
}

void PlacementKeeper::Keep()
{
    rest_.stop();
    if (!PlacesItsWindows() || window_.isMinimized())
        return;
    const QPoint now = window_.pos();
    // An empty placement_ equals no point, so the first move is written even at 0,0.
    if (placement_ == now)
        return;
    placement_ = now;
    window_placement::Write(settings_, now);
}

bool PlacementKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Move:
        // Only the user's moves: not the placing that comes with being shown.
        if (fittedTo_ && window_.pos() == *fittedTo_) {
            // Cleared after one match, so that a later drag to the same spot still counts as the
            // user's.
            fittedTo_.reset();
            break;
        }
        // Starting a running timer begins its wait anew: moves at 0, 200 and 400 ms give one
        // write, at about 900 ms.
        if (follows_ && window_.isVisible() && !window_.isMinimized())
            rest_.start();
        break;
    case QEvent::Show:
        // Deferred to the event loop, so moves during showing find follows_ still false.
        // Visibility is read again because the window may have been hidden meanwhile.
        QTimer::singleShot(0, this, [this] {
            follows_ = window_.isVisible();
            FitFrame();
        });
        // A window manager may add its frame a moment after the window maps.
        QTimer::singleShot(FrameWaitMs, this, &PlacementKeeper::FitFrame);
        break;
    case QEvent::Hide:
        // A move not written yet is written before the window goes.
        if (rest_.isActive())
            Keep();
        follows_ = false;
        if (PlacesItsWindows())
            hiddenAt_ = window_.pos();
        break;
    default:
        break;
    }
    return false;
}
