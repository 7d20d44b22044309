#include "app/WarningWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WarningWindow::WarningWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Vesper"));
    // A warning closed while the main window sits in the notification area
    // must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    action_ = new QLabel(this);
    action_->setWordWrap(true);
    moment_ = new QLabel(this);
    count_ = new QLabel(this);
    QFont countFont = count_->font();
    countFont.setPointSizeF(countFont.pointSizeF() * 1.6);
    countFont.setBold(true);
    count_->setFont(countFont);
    count_->setAlignment(Qt::AlignCenter);

    carryOutNow_ = new QPushButton(CarryOutNowCaption, this);
    postpone_ = new QPushButton(PostponeCaption, this);
    cancel_ = new QPushButton(CancelCaption, this);
    // Nothing happens on Enter alone: a key pressed while typing elsewhere
    // must not power the computer off early.
    for (QPushButton* button : {carryOutNow_, postpone_, cancel_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    postpone_->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(carryOutNow_);
    buttons->addWidget(postpone_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(action_);
    layout->addWidget(moment_);
    layout->addWidget(count_);
    layout->addLayout(buttons);

    connect(carryOutNow_, &QPushButton::clicked, this, &WarningWindow::carryOutNowClicked);
    connect(postpone_, &QPushButton::clicked, this, &WarningWindow::postponeClicked);
    connect(cancel_, &QPushButton::clicked, this, &WarningWindow::cancelClicked);
}

void WarningWindow::Open(const QString& action, const QString& description, const QString& moment, int secondsLeft)
{
    action_->setText(description.isEmpty() ? tr("即将执行“%1”").arg(action)
                                           : tr("即将执行“%1”：%2").arg(action, description));
    moment_->setText(tr("执行时间：%1").arg(moment));
    SetSecondsLeft(secondsLeft);
    if (!isVisible()) {
        adjustSize();
        show();
    }
    raise();
}

void WarningWindow::SetSecondsLeft(int secondsLeft)
{
    count_->setText(tr("还剩 %1 秒").arg(secondsLeft));
}

QString WarningWindow::ActionText() const
{
    return action_->text();
}

QString WarningWindow::MomentText() const
{
    return moment_->text();
}

QString WarningWindow::CountText() const
{
    return count_->text();
}
