#pragma once

#include "platform/ProcessList.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

// The user's running programs to choose from: name, process id and, where
// the desktop tells it, a window title. Programs with a window come first,
// in bold, whichever column the list is sorted by: they are what a person
// means by "a program", and the helpers behind them fill screens. Read
// again on demand, since the program awaited is often started after the
// list was opened.
class ProgramPicker : public QDialog {
    Q_OBJECT
public:
    // Who draws the title bar: the desktop where it does, or the picker.
    enum class Frame { AsDesktop, Own };
    static constexpr int Width = 560;
    static constexpr int Height = 420;
    static constexpr int WindowRole = Qt::UserRole + 1;

    ProgramPicker(platform::ProcessList& processes, QWidget* parent = nullptr, Frame frame = Frame::AsDesktop);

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
