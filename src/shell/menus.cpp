/*
 * Builds the menu bar and the popups from the core's tables, and fits a popup to the moment before
 * it opens. AddItems does the building for all of them: it names each action after its item and
 * attaches the command or code page as a dynamic property, which CommandOf and CodePageOf read
 * back later. Only the actions of the menu bar are entered in an ActionMap. BuildPopupMenus also
 * stores each caption, and PreparePopup relies on that copy to undo an earlier change of text.
 */
#include "shell/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "formats/code_page.h"
#include "model/command_surface.h"

namespace vm::shell {

namespace {

constexpr const char* kCommandProperty = "command";
constexpr const char* kCodePageProperty = "codePage";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Recurses into submenus. A submenu's own entry takes only a caption and a name: no command,
// shortcut or state, and no place in `actions`, which may be null.
void AddItems(QMenu* menu, const std::vector<vm::MenuItem>& items, ActionMap* actions) {
    for (const auto& item : items) {
        if (item.separatorBefore) menu->addSeparator()->setObjectName(Q(item.separatorName));
        if (!item.submenu.empty()) {
            QMenu* sub = menu->addMenu(Q(item.caption));
            sub->setObjectName(Q(item.name));
            // The entry carries the name as well as the menu, because ApplyChoice looks items up
            // by the name of their action.
            sub->menuAction()->setObjectName(Q(item.name));
            AddItems(sub, item.submenu, actions);
            continue;
        }
        QAction* action = menu->addAction(Q(vm::DisplayCaption(item)));
        action->setObjectName(Q(item.name));
        if (item.command) SetCommandOf(action, *item.command);
        if (item.codePage) action->setProperty(kCodePageProperty, QByteArray(item.codePage));
        if (!item.shortcut.empty()) action->setShortcut(QKeySequence(Q(item.shortcut)));
        action->setCheckable(item.checkable);
        action->setEnabled(item.enabledAtStart);
        action->setVisible(item.visible);
        if (!item.helpText.empty()) {
            action->setStatusTip(Q(item.helpText));
            action->setToolTip(Q(item.helpText));
        }
        if (actions) (*actions)[item.name] = action;
    }
}

void ApplyChoice(QMenu* menu, const vm::PopupChoice& choice) {
    for (QAction* action : menu->actions()) {
        const std::string name = action->objectName().toStdString();
        if (name.empty()) continue;
        // The items inside are treated even if the submenu's own entry is then hidden by the lines
        // below.
        if (QMenu* sub = action->menu()) ApplyChoice(sub, choice);
        if (action->isSeparator()) continue;
        action->setVisible(choice.Visible(name));
        action->setEnabled(choice.Enabled(name));
        // A caption from the choice wins, otherwise the stored one returns. An action with neither
        // keeps its present text.
        const QVariant original = action->property("caption");
        if (auto it = choice.captions.find(name); it != choice.captions.end())
            action->setText(Q(it->second));
        else if (original.isValid())
            action->setText(original.toString());
        if (name == choice.defaultItem) menu->setDefaultAction(action);
    }
}

}  // namespace

std::optional<vm::Command> CommandOf(const QAction* action) {
    const QVariant value = action ? action->property(kCommandProperty) : QVariant();
    if (!value.isValid()) return std::nullopt;
    const int index = value.toInt();
    // MainWindow keeps its commands in an array of kCommandCount entries, so an index equal to the
    // count is already out of range.
    if (index < 0 || static_cast<std::size_t>(index) >= vm::kCommandCount) return std::nullopt;
    return static_cast<vm::Command>(index);
}

void SetCommandOf(QAction* action, vm::Command command) {
    action->setProperty(kCommandProperty, static_cast<int>(command));
}

const char* CodePageOf(const QAction* action) {
    const QVariant value = action ? action->property(kCodePageProperty) : QVariant();
    if (!value.isValid()) return nullptr;
    return vm::CanonicalCodePage(value.toByteArray().toStdString());
}

void BuildMainMenus(QMenuBar* bar, ActionMap& actions) {
    for (const auto& menu : vm::MainMenus()) {
        QMenu* m = bar->addMenu(Q(menu.caption));
        m->setObjectName(Q(menu.name));
        m->menuAction()->setObjectName(Q(menu.name));
        AddItems(m, menu.items, &actions);
        // Added items follow the menu's own. If an item name came twice, the map would keep the
        // later action.
        for (const auto& added : vm::ReaderMenuItems())
            if (added.menu == menu.name) AddItems(m, added.items, &actions);
    }
}

QMenu* BuildHeaderPopup(QWidget* frmMenu) {
    const vm::Menu& menu = vm::ListingHeaderPopup();
    auto* m = new QMenu(frmMenu);
    m->setObjectName(Q(menu.name));
    AddItems(m, menu.items, nullptr);
    return m;
}

std::map<std::string, QMenu*> BuildPopupMenus(QWidget* frmMenu) {
    std::map<std::string, QMenu*> popups;
    for (const auto& menu : vm::PopupMenus()) {
        auto* m = new QMenu(frmMenu);
        m->setObjectName(Q(menu.name));
        // The items get their captions here first; the recursive findChildren below then reaches
        // those inside submenus too.
        AddItems(m, menu.items, nullptr);
        // Captions that a popup changes before it opens come back the next time.
        for (QAction* a : m->findChildren<QAction*>())
            if (!a->isSeparator()) a->setProperty("caption", a->text());
        popups[menu.name] = m;
    }
    return popups;
}

void PreparePopup(QMenu* popup, const vm::PopupChoice& choice) {
    // ApplyChoice sets a default item but does not clear one, so the default of the last opening
    // goes first.
    popup->setDefaultAction(nullptr);
    ApplyChoice(popup, choice);
}

}  // namespace vm::shell
