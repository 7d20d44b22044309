#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// What assistive tools are told about the controls this program draws
// itself. Qt knows the stock widgets; a self-drawn one would otherwise
// read as a nameless pane, and the schedule pages under the tab bar would
// not be in the tree at all.
namespace accessible_controls {

// Makes Qt ask this program first for the self-drawn controls; safe to
// call more than once.
void Install();

// A self-drawn control's role and the value it shows, read by the tools
// whenever they ask. Setting a new value tells the tools it changed.
void SetRole(QWidget* control, QAccessible::Role role);
void SetValue(QWidget* control, const QString& value);
QString Value(const QWidget* control);

}  // namespace accessible_controls
