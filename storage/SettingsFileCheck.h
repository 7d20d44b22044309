#pragma once

#include <QString>

class CIni;

// Why the settings file as a whole cannot be trusted (it could not be read,
// or it holds bytes that are no text), in words for the user, or empty when
// it is sound. What a single key holds is its reader's business.
QString SettingsFileDamage(const CIni& settings);
