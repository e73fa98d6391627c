/*
 * Builds the toolbar from a list of button descriptions and keeps each resulting toolbar action in
 * entries_ under its index. Commands are shared through the caller's action map, while showing and
 * hiding works on the separate entry actions. ShowGroups and GroupShown both look entries up by
 * index, so the indices must be unique and the same on every call to AllEntries.
 */
#include "shell/toolbar.h"

#include <QAction>
#include <QToolButton>
#include <cmath>

#include "model/command_surface.h"
#include "shell/icons.h"

namespace vm::shell {

namespace {

// The first ordinary button of each group: what the settings file asks about.
int FirstButtonOf(vm::ToolbarGroup group) {
    // These numbers are catalogue indices and must follow any renumbering there: for File,
    // GroupShown looks at entry 5.
    switch (group) {
        case vm::ToolbarGroup::Navigation:
            return 2;
        case vm::ToolbarGroup::File:
            return 5;
        case vm::ToolbarGroup::Messages:
            return 16;
        case vm::ToolbarGroup::Edit:
            return 8;
        case vm::ToolbarGroup::UserBook:
            return 27;
        case vm::ToolbarGroup::Bbs:
            return 13;
        case vm::ToolbarGroup::View:
            return 24;
    }
    return 0;
}

// The catalogue's entries, then the reader's own buttons after them.
std::vector<vm::ToolbarButton> AllEntries() {
    std::vector<vm::ToolbarButton> all = vm::ToolbarButtons();
    for (const auto& b : vm::ReaderToolbarButtons()) {
        if (b.separatorBefore) {
            vm::ToolbarButton sep = b;
            // Negating keeps the key distinct from the button's own: button 40 would get separator
            // -40. The other copied fields, apart from kind, stay equal to the button's.
            sep.index = -b.index;  // the separator that leads the button
            sep.kind = vm::ToolbarKind::Separator;
            all.push_back(sep);
        }
        all.push_back(b);
    }
    return all;
}

}  // namespace

Toolbar::Toolbar(ActionMap& actions, double twipsPerPixel, QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("Toolbar1"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    for (const auto& b : AllEntries()) {
        if (b.kind == vm::ToolbarKind::Separator) {
            if (b.widthTwips > 0) {
                auto* spacer = new QWidget(this);
                // Rounds to the nearest pixel: 100 twips at 15 per pixel is 6.67, so 7.
                spacer->setFixedWidth(static_cast<int>(std::lround(b.widthTwips / twipsPerPixel)));
                entries_[b.index] = addWidget(spacer);
            } else {
                entries_[b.index] = addSeparator();
            }
            continue;
        }
        const std::string name = vm::ObjectNameOf(*b.command);
        // A reference into the caller's map, so an action created below is stored there too, and a
        // later button with the same name reuses it.
        QAction*& action = actions[name];
        if (!action) {
            // Owned by the parent when there is one, so the action can outlive the toolbar.
            action = new QAction(parent ? static_cast<QObject*>(parent) : this);
            action->setObjectName(QString::fromStdString(name));
            SetCommandOf(action, *b.command);
            action->setCheckable(b.kind == vm::ToolbarKind::Toggle);
            action->setEnabled(b.enabledAtStart);
            action->setText(QString::fromStdString(b.tooltip));
        }
        // Tooltip and icon are set on a reused action as well; its text, checkable flag and
        // enabled state stay untouched.
        action->setToolTip(QString::fromStdString(b.tooltip));
        action->setIcon(ThemeIcon(b.icon));
        // The button lives in a widget action of its own, so hiding its group never hides the
        // menu item it shares an action with.
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Toolbar1_%1").arg(b.index));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setDefaultAction(action);
        button->setIconSize(iconSize());
        entries_[b.index] = addWidget(button);
    }
}

void Toolbar::ShowGroups(const vm::WindowState& window) {
    for (const auto& b : AllEntries())
        if (QAction* entry = Entry(b.index)) entry->setVisible(vm::ToolbarEntryVisible(b, window));
}

bool Toolbar::GroupShown(vm::ToolbarGroup group) const {
    const QAction* entry = Entry(FirstButtonOf(group));
    // Asks the action rather than the button widget, whose visibility would also depend on the
    // toolbar being on screen.
    return entry && entry->isVisible();
}

QAction* Toolbar::Entry(int index) const {
    auto it = entries_.find(index);
    return it == entries_.end() ? nullptr : it->second;
}

}  // namespace vm::shell
