/*
 * Maps the selected tree node, the row under the mouse and the state of the text pane to a popup
 * menu and its item states, without changing the browser. ListaPopup uses the row rules when the
 * mouse is over a row and the empty space rules otherwise. NewItemCommand follows the same node
 * kinds as the empty space rules, so the caption given to "NEW1" and the command it runs agree. A
 * PopupChoice with an empty popup name means that no menu opens.
 */
#include "model/popup_rules.h"

namespace vm {

namespace {

// Nothing for -1, the mark of empty space, and for an index past the end of the list.
std::optional<Row> RowAt(const Browser& browser, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= browser.list.Size()) return std::nullopt;
    return browser.list.RowAt(static_cast<std::size_t>(index));
}

bool ListsMessagesOrReplies(NodeKind kind) {
    return kind == NodeKind::Packet || kind == NodeKind::Area || ListsManyAreas(kind) ||
           kind == NodeKind::Outbox;
}

// The item is "New2" here, not "NEW2": PopupChoice compares names exactly, so the case matters to
// whoever looks them up.
PopupChoice NewMenu(const std::string& newCaption, bool offerOpen) {
    PopupChoice choice;
    choice.popup = "NEW0";
    choice.captions["NEW1"] = newCaption;
    if (offerOpen)
        choice.defaultItem = "New2";
    else
        choice.hidden.insert("New2");
    return choice;
}

// The toggle item acts as the default over a row and is hidden over empty space.
PopupChoice AreaMenu(bool offerToggle) {
    PopupChoice choice;
    choice.popup = "AREA0";
    if (offerToggle)
        choice.defaultItem = "AREA1";
    else
        choice.hidden.insert("AREA1");
    return choice;
}

PopupChoice Plain(const char* popup) {
    PopupChoice choice;
    choice.popup = popup;
    return choice;
}

PopupChoice RowPopup(NodeKind node, const Row& row) {
    switch (node) {
        case NodeKind::Computer: {
            PopupChoice choice = Plain("BBS0");
            choice.defaultItem = "BBS3";
            return choice;
        }
        case NodeKind::Bbs:
            return Plain("OPEN0");
        case NodeKind::Packet:
            // These two rows of a packet get no menu, unlike its other rows.
            if (row.kind == RowKind::Personal || row.kind == RowKind::NewFiles) return {};
            return NewMenu("&New Message", true);
        case NodeKind::Area:
        case NodeKind::Personal:
        case NodeKind::SearchResults:
            return Plain("MSG0");
        case NodeKind::Outbox:
            return Plain("REP0");
        case NodeKind::AddressBook:
            return Plain("ADD0");
        case NodeKind::AreaConfig:
            return AreaMenu(true);
        default:
            return {};
    }
}

// Kinds can differ from their row menus: a Bbs node has "OPEN0" on a row but nothing here, and the
// Outbox offers a new message instead of "REP0".
PopupChoice EmptySpacePopup(NodeKind node) {
    if (node == NodeKind::Computer) return NewMenu("&New BBS", false);
    if (ListsMessagesOrReplies(node)) return NewMenu("&New Message", false);
    if (node == NodeKind::AddressBook) return NewMenu("&New Address Book Entry", false);
    if (node == NodeKind::AreaConfig) return AreaMenu(false);
    return {};
}

}  // namespace

bool RightClickShowsRow(const Browser& browser, int rowUnderMouse) {
    const std::optional<Row> row = RowAt(browser, rowUnderMouse);
    if (!row) return false;
    // Until something has been shown, even the row already selected has to be shown.
    if (!browser.itemShown) return true;
    const std::optional<Row> selected = browser.list.Selected();
    return !selected || selected->key != row->key;
}

PopupChoice ListaPopup(const Browser& browser, int rowUnderMouse) {
    const TreeNode* node = browser.tree.Selected();
    if (!node) return {};
    if (const std::optional<Row> row = RowAt(browser, rowUnderMouse))
        return RowPopup(node->kind, *row);
    return EmptySpacePopup(node->kind);
}

// For other kinds of node the popup name stays empty.
PopupChoice MessaggioPopup(NodeKind selectedNode, bool textSelected, bool clipboardHasText) {
    PopupChoice choice;
    if (selectedNode == NodeKind::Area || ListsManyAreas(selectedNode)) {
        choice.popup = "MW0";
        if (!textSelected) choice.disabled.insert("MW2");
    } else if (selectedNode == NodeKind::Outbox) {
        choice.popup = "MR0";
        // Selection and clipboard are judged separately: with no selection but text on the
        // clipboard, "MR5" stays enabled while these three are disabled.
        if (!textSelected) choice.disabled.insert({"MR3", "MR4", "MR6"});
        if (!clipboardHasText) choice.disabled.insert("MR5");
    }
    return choice;
}

// AreaConfig gives nothing, since its empty space opens "AREA0" and not "NEW0".
std::optional<Command> NewItemCommand(NodeKind selectedNode) {
    if (selectedNode == NodeKind::Computer) return Command::NewBbs;
    if (ListsMessagesOrReplies(selectedNode)) return Command::NewMessage;
    if (selectedNode == NodeKind::AddressBook) return Command::AddAddressBookEntry;
    return std::nullopt;
}

}  // namespace vm
