#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (the buttons of message boxes, the file dialog, the
// calendar's month and day names) in Chinese, like the rest of the program,
// whatever the system's locale: the window is Chinese only, and a dialog
// half in English beside it reads as broken. Looks beside the executable
// first ("translations", where a bundled Qt keeps them), then where Qt
// itself was installed. Returns the installed translator, owned by `app`,
// or null when Qt's Chinese texts are not on this machine; the locale is
// made Chinese either way.
QTranslator* InstallQtTranslations(QCoreApplication& app);
