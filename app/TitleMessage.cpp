/*
 * Holds at most one message to put before the window's title, an empty string meaning none.
 */
#include "app/TitleMessage.h"

bool TitleMessage::Offer(const QString& title, const QString& text, bool windowInSight)
{
    if (windowInSight)
        return false;
    // The separator keeps this non-empty even when both texts are empty.
    message_ = title + QStringLiteral("：") + text.section(QLatin1Char('\n'), 0, 0);
    return true;
}

bool TitleMessage::Forget()
{
    if (message_.isEmpty())
        return false;
    message_.clear();
    return true;
}

QString TitleMessage::TitleWith(const QString& title) const
{
    return message_.isEmpty() ? title : message_ + QStringLiteral(" — ") + title;
}
