// The toolbar `Toolbar1`: 33 entries from the catalogue. A button that runs as a menu item shows
// that item's action, so both always share their state; the buttons of their own ("TB2", ...)
// get actions of their own. The groups are shown and hidden as wholes, leading separators
// included.
#pragma once

#include <QToolBar>
#include <map>

#include "settings/settings.h"
#include "shell/menus.h"

namespace vm::shell {

class Toolbar : public QToolBar {
    Q_OBJECT
  public:
    // Adds the actions of the buttons of their own to `actions`.
    Toolbar(ActionMap& actions, double twipsPerPixel, QWidget* parent = nullptr);

    void ShowGroups(const vm::WindowState& window);
    // A group counts as shown when its first ordinary button is visible.
    bool GroupShown(vm::ToolbarGroup group) const;
    // The toolbar entry of a catalogue index (its button, separator or spacer).
    QAction* Entry(int index) const;

  private:
    std::map<int, QAction*> entries_;
};

}  // namespace vm::shell
