#pragma once

#include <QString>

class QWidget;

namespace tarvik {

// The window shown in place of the application when the settings file exists but cannot be read:
// it names the file and the reason, and closing it ends the application (exit code 1).
QWidget *showSettingsError(const QString &filePath, const QString &reason);

} // namespace tarvik
