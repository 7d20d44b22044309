/*
 * Shows the timer's reminders in one small window that is reused for each of them. The reminder
 * signal leads to Show, which sets the text, passes it to the notification service if there is
 * one, and brings the window to the front. The label holds the only copy of the text, so a
 * reminder arriving while another is displayed replaces it, and postponing hands back whatever is
 * displayed then.
 */
#include "app/ReminderWindow.h"

#include "app/TitleBar.h"
#include "firing/TimerModel.h"
#include "platform/DesktopNotifications.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReminderWindow::ReminderWindow(TimerModel& timer, platform::DesktopNotifications* notifications, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      timer_(timer),
      notifications_(notifications)
{
    setWindowTitle(tr("Vesper：提醒"));
    // Closing the reminder while the main window waits in the notification
    // area must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* body = new QWidget(this);
    body->setFixedWidth(340);
    text_ = new QLabel(body);
    text_->setWordWrap(true);
    // The user's own words, shown as they were typed.
    text_->setTextFormat(Qt::PlainText);
    QFont font = text_->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    text_->setFont(font);
    ok_ = new QPushButton(OkCaption, body);
    postpone_ = new QPushButton(PostponeCaption, body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(postpone_);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    // The width is fixed at 340, so this settles the height.
    body->adjustSize();
    resize(body->size());
    TitleBar::AddWhereMissing(this);

    // Closing only hides the window, as WA_DeleteOnClose is not set, so Show can use it again.
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    connect(postpone_, &QPushButton::clicked, this, [this] {
        timer_.RemindLater(text_->text());
        close();
    });
    connect(&timer_, &TimerModel::reminder, this, &ReminderWindow::Show);
}

void ReminderWindow::Show(const QString& text)
{
    text_->setText(text);
    if (notifications_)
        notifications_->notify(tr("Vesper：提醒").toStdString(), text.toStdString(), [] {});
    show();
    raise();
    activateWindow();
}

QString ReminderWindow::Text() const
{
    return text_->text();
}
