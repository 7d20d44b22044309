#pragma once

#include "controls/NoticeBox.h"

#include <QString>

class CIni;
class CppSQLite3Exception;
class QWidget;

// What a window or a schedule page could not do. It carries on either way;
// the user is told in a box that leaves the window usable, and the texts
// are kept so that the owner (and the tests) can ask for them.
class ProblemNotice {
public:
    explicit ProblemNotice(QWidget* owner) : box_(owner) {}

    void Report(const QString& text) { box_.Report(text); }

    // Reports a write the settings file refused, naming the file.
    void CheckWrite(const CIni& settings);

    const QString& Text() const { return box_.Text(); }
    const QString& LastText() const { return box_.LastText(); }

    // A database error in words a user can act on, followed by the layer's
    // own message.
    static QString DatabaseReason(const CppSQLite3Exception& error);

private:
    NoticeBox box_;
};
