#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QPoint>
#include <QTimer>

#include <optional>

class CIni;
class QWidget;

// Keeps the main window where the user left it: brings the stored place
// back at the start and after a trip to the notification area, and stores
// a move once it has come to rest. It watches the window's own events, so
// the window only makes one and asks it before showing itself again.
class PlacementKeeper : public QObject {
    Q_OBJECT
public:
    // How long a move must rest before it is stored: a drag sends many.
    static constexpr int RestMs = 500;
    // How long after showing the frame is looked at once more.
    static constexpr int FrameWaitMs = 300;

    PlacementKeeper(QWidget& window, CIni& settings);

    // Puts the window back where it was hidden from, or where it was left.
    void RestoreBeforeShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Restore(const std::optional<QPoint>& topLeft);
    void Keep();
    // Once the window manager has framed the window: the frame, title bar
    // included, centred or kept whole on the screen's available area. Qt
    // centres a dialog by its inside alone, which at a large scale puts the
    // title bar above the screen.
    void FitFrame();
    QList<QRect> Screens() const;

    QWidget& window_;
    CIni& settings_;
    QTimer rest_{this};
    std::optional<QPoint> placement_;
    std::optional<QPoint> hiddenAt_;
    bool follows_ = false;
    // Where FitFrame put the window: that move is no move of the user's.
    std::optional<QPoint> fittedTo_;
};
