// The pictures of tree nodes, list rows and toolbar buttons: the desktop's icon theme where it
// has the picture, otherwise the one bundled with the program.
#pragma once

#include <QIcon>
#include <string>

#include "model/kinds.h"

namespace vm::shell {

// Registers the pictures bundled with the program (icons, the program's own picture).
void EnsureBundledPictures();
// An icon of the freedesktop theme by name, or the bundled picture of that name.
QIcon ThemeIcon(const std::string& name);
QIcon NodeIcon(vm::NodeKind kind);
QIcon RowIcon(vm::RowKind kind);

}  // namespace vm::shell
