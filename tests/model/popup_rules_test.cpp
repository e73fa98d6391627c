/*
 * Checks which popup menu a right click opens and how it is adjusted, mostly by tables over the
 * node kinds. ListaPopup decides from the selected node and the clicked row, MessaggioPopup from
 * the node, the text selection and the clipboard. Both return a PopupChoice naming the menu and
 * its default, hidden, disabled or re-captioned items. RightClickShowsRow and NewItemCommand cover
 * what the click shows and what the "New" item runs.
 */
#include "model/popup_rules.h"

#include <gtest/gtest.h>

#include "model/command_surface.h"

namespace vm {
namespace {

// Builds a browser whose tree has one node, already selected. The list's own selection is not
// touched, so a test that depends on it must set it.
Browser WithNode(NodeKind kind, std::vector<Row> rows = {}) {
    Browser b;
    b.tree.Add("", "node", "Node", kind);
    b.tree.selectedKey = "node";
    for (auto& r : rows) b.list.AddRow(std::move(r));
    return b;
}

Row MakeRow(std::string key, std::string text, RowKind kind) {
    Row r;
    r.key = std::move(key);
    r.text = std::move(text);
    r.kind = kind;
    return r;
}

struct ListaCase {
    NodeKind node;
    RowKind row;  // None: the click is in empty space
    std::string popup;
    std::string defaultItem;
    std::set<std::string> hidden;
    std::string newCaption;  // caption given to NEW1, "" when not re-captioned
};

TEST(PopupRules, ListaRightClickTable) {
    // The first block clicks on a row, the second on empty space. On empty space no item is the
    // default, and the item that is the default over a row, New2 or AREA1, is hidden.
    const std::vector<ListaCase> table{
        {NodeKind::Computer, RowKind::Bbs, "BBS0", "BBS3", {}, ""},
        {NodeKind::Bbs, RowKind::Packet, "OPEN0", "", {}, ""},
        {NodeKind::Packet, RowKind::Area, "NEW0", "New2", {}, "&New Message"},
        {NodeKind::Packet, RowKind::Personal, "", "", {}, ""},
        {NodeKind::Packet, RowKind::NewFiles, "", "", {}, ""},
        {NodeKind::Area, RowKind::UnreadMessage, "MSG0", "", {}, ""},
        {NodeKind::Personal, RowKind::ReadMessage, "MSG0", "", {}, ""},
        {NodeKind::Outbox, RowKind::Outbox, "REP0", "", {}, ""},
        {NodeKind::AddressBook, RowKind::AddressBook, "ADD0", "", {}, ""},
        {NodeKind::AreaConfig, RowKind::SubscribedArea, "AREA0", "AREA1", {}, ""},
        {NodeKind::NewFiles, RowKind::Area, "", "", {}, ""},

        {NodeKind::Computer, RowKind::None, "NEW0", "", {"New2"}, "&New BBS"},
        {NodeKind::Packet, RowKind::None, "NEW0", "", {"New2"}, "&New Message"},
        {NodeKind::Area, RowKind::None, "NEW0", "", {"New2"}, "&New Message"},
        {NodeKind::Personal, RowKind::None, "NEW0", "", {"New2"}, "&New Message"},
        {NodeKind::Outbox, RowKind::None, "NEW0", "", {"New2"}, "&New Message"},
        {NodeKind::AddressBook, RowKind::None, "NEW0", "", {"New2"}, "&New Address Book Entry"},
        {NodeKind::AreaConfig, RowKind::None, "AREA0", "", {"AREA1"}, ""},
        {NodeKind::Bbs, RowKind::None, "", "", {}, ""},
        {NodeKind::NewFiles, RowKind::None, "", "", {}, ""},
    };
    for (const auto& c : table) {
        // A listing always holds a row; in the empty-space cases the click misses it.
        Browser b = WithNode(
            c.node, {MakeRow("r0", "001", c.row == RowKind::None ? RowKind::Area : c.row)});
        // Index -1 stands for a click that hits no row.
        const PopupChoice p = ListaPopup(b, c.row == RowKind::None ? -1 : 0);
        // Node and row kind as numbers, to find the failing table entry.
        const std::string label = std::to_string(static_cast<int>(c.node)) + "/" +
                                  std::to_string(static_cast<int>(c.row));
        EXPECT_EQ(p.popup, c.popup) << label;
        EXPECT_EQ(p.Opens(), !c.popup.empty()) << label;
        EXPECT_EQ(p.defaultItem, c.defaultItem) << label;
        EXPECT_EQ(p.hidden, c.hidden) << label;
        EXPECT_TRUE(p.disabled.empty()) << label;
        if (c.newCaption.empty()) {
            EXPECT_TRUE(p.captions.empty()) << label;
        } else {
            // If no caption was set for NEW1, at() throws and the test fails.
            EXPECT_EQ(p.captions.at("NEW1"), c.newCaption) << label;
        }
        if (p.Opens()) {
            const Menu* menu = FindPopupMenu(p.popup);
            // The pointer is used below, so a missing menu has to end the test here.
            ASSERT_NE(menu, nullptr) << label;
            // Named items must exist in that popup, or the shell could not apply them.
            auto has = [&](const std::string& item) {
                for (const auto& i : menu->items)
                    if (i.name == item) return true;
                return false;
            };
            if (!p.defaultItem.empty()) {
                EXPECT_TRUE(has(p.defaultItem)) << label;
            }
            for (const auto& h : p.hidden) EXPECT_TRUE(has(h)) << label;
        }
    }
}

TEST(PopupRules, NoSelectedNodeOpensNothing) {
    Browser b;
    // The list has a row on purpose: it is the missing tree selection that must keep the menu
    // closed, whether the click hits the row or not.
    b.list.AddRow(MakeRow("r0", "x", RowKind::Bbs));
    EXPECT_FALSE(ListaPopup(b, 0).Opens());
    EXPECT_FALSE(ListaPopup(b, -1).Opens());
}

TEST(PopupRules, RightClickShowsRowUnlessItIsTheOneShown) {
    // Message numbers repeat across the areas of the personal listing.
    Browser b = WithNode(NodeKind::Personal, {MakeRow("k1", "00003", RowKind::ReadMessage),
                                              MakeRow("k2", "00003", RowKind::UnreadMessage)});
    // Row 0 is the selected one throughout the next checks; only itemShown changes.
    b.list.selected = 0;

    b.itemShown = false;
    EXPECT_TRUE(RightClickShowsRow(b, 0));  // nothing shown since the listing was built

    b.itemShown = true;
    EXPECT_FALSE(RightClickShowsRow(b, 0));  // the row on screen is not shown again
    // Comparing the row texts would take this for the message on screen, because both read
    // "00003".
    EXPECT_TRUE(RightClickShowsRow(b, 1));   // same text, another message
    EXPECT_FALSE(RightClickShowsRow(b, -1));
    // With two rows, index 2 is the first one past the end.
    EXPECT_FALSE(RightClickShowsRow(b, 2));

    // itemShown is still true, but with no selected row the clicked one cannot be the row on
    // screen.
    b.list.selected = -1;
    EXPECT_TRUE(RightClickShowsRow(b, 0));
}

TEST(PopupRules, MessagePaneTable) {
    struct Case {
        NodeKind node;
        bool selection, clipboard;
        std::string popup;
        std::set<std::string> disabled;
    };
    // In the outbox, MR3, MR4 and MR6 need a text selection and MR5 needs the clipboard, so with
    // neither all four are disabled. In a message listing MW2 needs a selection, and a filled
    // clipboard does not help. Other nodes open no menu, even with both at hand.
    const std::vector<Case> table{
        {NodeKind::Area, false, true, "MW0", {"MW2"}},
        {NodeKind::Personal, true, false, "MW0", {}},
        {NodeKind::Outbox, false, false, "MR0", {"MR3", "MR4", "MR5", "MR6"}},
        {NodeKind::Outbox, true, false, "MR0", {"MR5"}},
        {NodeKind::Outbox, false, true, "MR0", {"MR3", "MR4", "MR6"}},
        {NodeKind::Outbox, true, true, "MR0", {}},
        {NodeKind::NewFiles, true, true, "", {}},
        {NodeKind::Computer, true, true, "", {}},
        {NodeKind::AddressBook, true, true, "", {}},
    };
    for (const auto& c : table) {
        const PopupChoice p = MessaggioPopup(c.node, c.selection, c.clipboard);
        EXPECT_EQ(p.popup, c.popup) << static_cast<int>(c.node);
        EXPECT_EQ(p.disabled, c.disabled) << static_cast<int>(c.node) << c.selection << c.clipboard;
        EXPECT_TRUE(p.hidden.empty());
    }
    // Enabled() goes by the disabled set: MR1 is not in it, while MR4 is, for want of a selection.
    EXPECT_TRUE(MessaggioPopup(NodeKind::Outbox, false, true).Enabled("MR1"));
    EXPECT_FALSE(MessaggioPopup(NodeKind::Outbox, false, true).Enabled("MR4"));
}

TEST(PopupRules, NewItemRunsByNode) {
    const std::optional<Command> none;
    // Must agree with the empty-space block of the right-click table: the nodes that open NEW0
    // there have a command here, and the others have none. AreaConfig opens AREA0 instead, so it
    // has no command either.
    const std::vector<std::pair<NodeKind, std::optional<Command>>> table{
        {NodeKind::Computer, Command::NewBbs},
        {NodeKind::Bbs, none},
        {NodeKind::Packet, Command::NewMessage},
        {NodeKind::Area, Command::NewMessage},
        {NodeKind::Personal, Command::NewMessage},
        {NodeKind::Outbox, Command::NewMessage},
        {NodeKind::AddressBook, Command::AddAddressBookEntry},
        {NodeKind::AreaConfig, none},
        {NodeKind::NewFiles, none},
    };
    for (const auto& [node, command] : table)
        EXPECT_EQ(NewItemCommand(node), command) << static_cast<int>(node);
}

}  // namespace
}  // namespace vm
