#pragma once

// What the main window reads and tells as it opens: the notices about
// config.ini, the action list's entries and the images they are drawn with.

#include <QList>
#include <QPixmap>
#include <QString>

class CComboBoxSuper;
class ActionList;
class CIni;
class TimerChoices;

// What the window tells at its start about config.ini: damage, a folder
// that keeps nothing, or values that could not be used; empty when there
// is nothing to tell.
QString SettingsProblemsText(const CIni& settings, const TimerChoices& choices);

// The images of a strip of equal width, left to right.
QList<QPixmap> ImageStrip(const QString& resource, int width);

// Fills the action list's entries from d.db3, each with its row id; what
// went wrong reading it, or an empty text.
QString FillActionList(CComboBoxSuper& list, const ActionList& actions);
