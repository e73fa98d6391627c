// Fonts named in the settings file that this system may lack ("MS Sans Serif", "Courier New"):
// they stand for the desktop's general and fixed-pitch fonts.
#pragma once

#include <QFont>
#include <QString>

namespace vm::shell {

// The font of that name and size when the system has it; otherwise the desktop's fixed-pitch
// font for a fixed-pitch name, its general font for any other, at that size.
QFont UsableFont(const QString& family, double pointSize);

}  // namespace vm::shell
