#pragma once

// Settings of Qt's display plugins that suit a small window redrawn ten
// times a second. Each is left alone where the user has set it. Takes effect
// only before the QApplication is made.
void SetQtPlatformDefaults();
