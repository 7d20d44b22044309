#pragma once

#include <QString>

class CComboBoxSuper;
class ActionList;
class CIni;
class TimerChoices;

// What the window tells at its start about config.ini: damage, a folder
// that keeps nothing, or values that could not be used; empty when there
// is nothing to tell.
QString SettingsProblemsText(const CIni& settings, const TimerChoices& choices);

// Fills the action list's entries from d.db3, each with its row id; what
// went wrong reading it, or an empty text.
QString FillActionList(CComboBoxSuper& list, const ActionList& actions);
