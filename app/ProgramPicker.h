#pragma once

#include "platform/ProcessList.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

// The user's running programs to choose from: name, process id and, where
// the desktop tells it, a window title. Read again on demand, since the
// program awaited is often started after the list was opened.
class ProgramPicker : public QDialog {
    Q_OBJECT
public:
    ProgramPicker(platform::ProcessList& processes, QWidget* parent = nullptr);

    void Refresh();
    // What the window's field is to hold for the row chosen: the program's
    // name when only one process has it, its process id otherwise, since
    // then the user pointed at one of several.
    QString Chosen() const;

    QTreeWidget* List() const { return list_; }

private:
    platform::ProcessList& processes_;
    QTreeWidget* list_ = nullptr;
    QLineEdit* filter_ = nullptr;
};
