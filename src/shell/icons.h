// The pictures of tree nodes, list rows and toolbar buttons: the desktop's icon theme where it
// has the picture, otherwise the one bundled with the program, whose pixels were decoded when
// the program was built.
#pragma once

#include <QIcon>
#include <string>

#include "model/kinds.h"

namespace vm::shell {

// The picture of that name bundled with the program, at every size it was built with; null
// when there is none.
QIcon BundledIcon(const std::string& name);
// The program's own picture, for its windows.
QIcon ProgramIcon();
// An icon of the freedesktop theme by name, or the bundled picture of that name.
QIcon ThemeIcon(const std::string& name);
QIcon NodeIcon(vm::NodeKind kind);
QIcon RowIcon(vm::RowKind kind);

}  // namespace vm::shell
