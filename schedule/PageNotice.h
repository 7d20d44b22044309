#pragma once

#include <QPointer>
#include <QString>

class CIni;
class CppSQLite3Exception;
class QMessageBox;
class QWidget;

// What a schedule page could not do. The page carries on either way; the
// user is told in a box that leaves the window usable, and the last text is
// kept so that the owner (and the tests) can ask for it.
class PageNotice {
public:
    explicit PageNotice(QWidget* page) : page_(page) {}

    // The box comes up once control is back in the event loop: a page that
    // fails while it is being built has no window yet to stand in front of.
    void Report(const QString& text);

    // Reports a write the settings file refused, naming the file.
    void CheckWrite(const CIni& settings);

    const QString& LastText() const { return last_; }

    // A database error in words a user can act on, followed by the layer's
    // own message.
    static QString DatabaseReason(const CppSQLite3Exception& error);

private:
    void Show(const QString& text);

    QWidget* page_;
    QPointer<QMessageBox> box_;
    QString last_;
};
