#include "app/WarningWindow.h"

#include "app/TitleBar.h"
#include "firing/FiringTexts.h"
#include "firing/TriggerTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

WarningWindow::WarningWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Vesper"));
    // A warning closed while the main window sits in the notification area
    // must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    // The contents sit in a body of fixed width, so that where the window
    // draws its own title bar, the bar can go above them.
    body_ = new QWidget(this);
    body_->setFixedWidth(BodyWidth);
    action_ = new QLabel(body_);
    action_->setWordWrap(true);
    moment_ = new QLabel(body_);
    count_ = new QLabel(body_);
    QFont countFont = count_->font();
    countFont.setPointSizeF(countFont.pointSizeF() * 1.6);
    countFont.setBold(true);
    count_->setFont(countFont);
    count_->setAlignment(Qt::AlignCenter);

    carryOutNow_ = new QPushButton(CarryOutNowCaption, body_);
    postpone_ = new QPushButton(PostponeCaption, body_);
    cancel_ = new QPushButton(CancelCaption, body_);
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
    auto* layout = new QVBoxLayout(body_);
    layout->addWidget(action_);
    layout->addWidget(moment_);
    layout->addWidget(count_);
    layout->addLayout(buttons);

    FitToBody();
    TitleBar::AddWhereMissing(this);

    connect(carryOutNow_, &QPushButton::clicked, this, &WarningWindow::carryOutNowClicked);
    connect(postpone_, &QPushButton::clicked, this, &WarningWindow::postponeClicked);
    connect(cancel_, &QPushButton::clicked, this, &WarningWindow::cancelClicked);
}

void WarningWindow::Open(const QString& action, const QString& description, const QString& moment, int secondsLeft,
                         const QString& happened)
{
    actionName_ = action;
    happened_ = happened;
    action_->setText(description.isEmpty() ? tr("即将执行“%1”").arg(action)
                                           : tr("即将执行“%1”：%2").arg(action, description));
    moment_->setText(happened_.isEmpty() ? tr("执行时间：%1").arg(moment)
                                         : AwaitedEventWarningText(happened_, secondsLeft, actionName_));
    SetSecondsLeft(secondsLeft);
    FitToBody();
    if (!isVisible()) {
        // In the middle of the screen, where it is seen whatever the main
        // window is doing; a window manager may place it otherwise.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    raise();
    // Once more when the events of the moment are through: a main window
    // shown right after (a countdown started from the command line) would
    // otherwise cover the warning until its count changes.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            raise();
    });
}

void WarningWindow::SetPutOff()
{
    count_->setText(tr("有操作，已推迟"));
}

void WarningWindow::SetSecondsLeft(int secondsLeft)
{
    const QString text = tr("还剩 %1").arg(SpanText(secondsLeft));
    if (text == count_->text())
        return;
    count_->setText(text);
    // Said in the past tense: the program has ended, only the action is to come.
    if (!happened_.isEmpty())
        moment_->setText(AwaitedEventWarningText(happened_, secondsLeft, actionName_));
    // Once a second back on top: without a window manager that keeps it
    // there, the main window shown after it would cover it.
    if (isVisible())
        raise();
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

void WarningWindow::FitToBody()
{
    body_->adjustSize();
    setFixedSize(body_->width(), body_->y() + body_->height());
}

void WarningWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the user; the program itself only ever hides it.
    event->accept();
    emit cancelClicked();
}

void WarningWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
