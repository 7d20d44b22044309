#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// Tells the user that something went wrong without stopping anything: one
// box that does not block, in front of the owner's window, with later
// problems added to it rather than piling up boxes.
class NoticeBox {
public:
    explicit NoticeBox(QWidget* owner) : owner_(owner) {}

    // The box comes up once control is back in the event loop: an owner
    // that fails while it is being built has no window yet to stand in
    // front of.
    void Report(const QString& text);

    // Everything reported so far, and the last report alone.
    const QString& Text() const { return text_; }
    const QString& LastText() const { return last_; }

private:
    void Show(const QString& text);

    QWidget* owner_;
    QPointer<QMessageBox> box_;
    QString text_;
    QString last_;
};
