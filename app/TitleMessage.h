#pragma once

#include <QString>

// A message that neither a notification area nor the desktop's
// notification service took: it leads the window's title while the window
// is out of sight (the title is what a taskbar still shows), and is
// forgotten once the window is used again or the timer starts or stops,
// when it would speak of a timer that no longer is.
class TitleMessage {
public:
    // False when it was not kept: a window in sight says it itself.
    bool Offer(const QString& title, const QString& text, bool windowInSight);
    // Seen, or out of date. True when there was one to forget.
    bool Forget();
    // The window's title with the message, if any, in front.
    QString TitleWith(const QString& title) const;

private:
    QString message_;
};
