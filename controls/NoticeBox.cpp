/*
 * Records each report at once but shows it from a queued call, which creates the box or extends
 * the open one.
 */
#include "controls/NoticeBox.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

void NoticeBox::Report(const QString& text)
{
    last_ = text;
    if (!text_.contains(text))
        text_ += (text_.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
    QTimer::singleShot(0, owner_, [this, text] { Show(text); });
}

void NoticeBox::Show(const QString& text)
{
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vesper"), text, QMessageBox::Ok,
                               owner_->window());
        // Closing deletes the box and so nulls box_, and the next report builds a fresh one.
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setModal(false);
    } else if (!box_->text().contains(text)) {
        box_->setText(box_->text() + QStringLiteral("\n\n") + text);
    }
    box_->show();
}
