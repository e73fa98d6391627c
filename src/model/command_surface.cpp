#include "model/command_surface.h"

#include <initializer_list>

#include "formats/code_page.h"
#include "store/files.h"

namespace vm {

namespace {

MenuItem Item(std::string name, std::string caption, std::string shortcut = {}) {
    MenuItem item;
    item.name = std::move(name);
    item.caption = std::move(caption);
    item.shortcut = std::move(shortcut);
    return item;
}

MenuItem After(std::string separatorName, MenuItem item) {
    item.separatorBefore = true;
    item.separatorName = std::move(separatorName);
    return item;
}

MenuItem Hinted(std::string name, std::string caption, std::string hint) {
    MenuItem item = Item(std::move(name), std::move(caption));
    item.hint = std::move(hint);
    return item;
}

MenuItem Disabled(MenuItem item) {
    item.enabledAtStart = false;
    return item;
}

MenuItem Submenu(std::string name, std::string caption, std::vector<MenuItem> items) {
    MenuItem item = Item(std::move(name), std::move(caption));
    item.submenu = std::move(items);
    return item;
}

MenuItem Runs(std::string name, std::string caption, std::string runsAs) {
    MenuItem item = Item(std::move(name), std::move(caption));
    item.runsAs = std::move(runsAs);
    return item;
}

// A ticked item per code page a BBS may be read in, the BBS's own page ticked.
std::vector<MenuItem> CodePageItems() {
    std::vector<MenuItem> items;
    for (const char* page : KnownCodePages()) {
        MenuItem item = Disabled(Item(CodePageItem(page), page));
        item.checkable = true;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Menu> BuildMainMenus() {
    MenuItem editBody = Item(kEditBodyCommand, "Edit &Body");
    editBody.checkable = true;
    editBody.visible = false;

    return {
        {"FILE0",
         "&File",
         {
             Item("MSG11", "&Save"),
             After("SEP20", Item("MSG10", "&Print", "Ctrl+P")),
             Item("FILE1", "P&rint Setup"),
             After("SEP21", Item("FILE2", "&Exit")),
         }},
        {"EDIT0",
         "&Edit",
         {
             Hinted("EDIT1", "&Undo", "Ctrl+Z"),
             After("sep5", Hinted("EDIT2", "Cu&t", "Ctrl+X")),
             Hinted("EDIT3", "&Copy", "Ctrl+C"),
             Hinted("EDIT4", "&Paste", "Ctrl+V"),
             Hinted("EDIT5", "C&lear", "Del"),
             After("EDIT7", Item("EDIT6", "&Select All", "Ctrl+A")),
         }},
        {"bbs0",
         "&Bbs",
         {
             Item("BBS1", "&New Bbs"),
             Item("BBS3", "&Remove Bbs"),
             After("separator2", Item("BBS4", "&Save Replies")),
             After("separator4", Submenu("BBS21", "&Area Configuration",
                                         {
                                             Item("BBS5", "&Toggle area subscription"),
                                             Item("BBS6", "Reset &area subscription"),
                                         })),
             Submenu("BBS30", "&Code Page", CodePageItems()),
             After("BBS20", Submenu("BBS7", "&File Request",
                                    {
                                        Item("BBS8", "&New"),
                                        Item("BBS9", "&Edit"),
                                        Item("BBS10", "&Delete"),
                                    })),
         }},
        {"MSG0",
         "&Message",
         {
             Item("MSG1", "&New", "Ctrl+N"),
             Item("MSG2", "&Reply", "Ctrl+R"),
             Item("MSG8", "&Forward", "Ctrl+F"),
             Item("MSG13", "Edit &Header", "Ctrl+H"),
             editBody,
             Disabled(Item("MSG12", "&Save Changes", "Ctrl+S")),
             Disabled(Item("MSG14", "Add &Tagline", "Ctrl+T")),
             Item("MSG3", "&Delete", "Ctrl+D"),
             After("MSGSEPARATOR2", Submenu("MSG20", "&Mark as",
                                            {
                                                Item("MSG5", "Read"),
                                                Item("msg6", "Unread"),
                                                Item("msg7", "Replied"),
                                                Item("MSG19", "Forwarded"),
                                            })),
         }},
        {"BOOK0",
         "&Address Book",
         {
             Item("BOOK1", "Add to Address &Book", "Ctrl+B"),
             After("SEP23", Item("BOOK2", "&Add Entry")),
             Item("BOOK3", "&Edit Entry"),
             Item("BOOK4", "&Delete Entry"),
         }},
        {"TOOL0",
         "&Tools",
         {
             Item("TOOL3", "&Tagline Editor"),
             Item("TOOL5", "&Signature Editor"),
             After("SEP11", Item("TOOL4", "&Options...", "Ctrl+O")),
         }},
        {"HELP0",
         "&Help",
         {
             Item("HELP1", "&Topics", "F1"),
             After("SEP22", Item("HELP2", "&About Velmorinth...")),
         }},
    };
}

std::vector<Menu> BuildPopupMenus() {
    return {
        {"BBS0",
         "",
         {
             Runs("BBS3", "&Open", "OpenListItem"),
             Runs("BBS1", "&New", "BBS1"),
             Runs("BBS2", "&Remove", "BBS3"),
         }},
        {"NEW0",
         "",
         {
             Runs("New2", "&Open", "OpenListItem"),
             Runs("NEW1", "&New", ""),
         }},
        {"MSG0",
         "",
         {
             Runs("MSG1", "&New", "MSG1"),
             Runs("MSG2", "&Reply", "MSG2"),
             Runs("MSG3", "&Forward", "MSG8"),
             Submenu("MSG4", "&Mark as",
                     {
                         Runs("MSG5", "&Read", "MSG5"),
                         Runs("MSG6", "&Unread", "msg6"),
                         Runs("MSG7", "&Replied", "msg7"),
                         Runs("MSG8", "&Forwarded", "MSG19"),
                     }),
             After("MSG9", Runs("MSG10", "Add to Address Book", "BOOK1")),
         }},
        {"REP0",
         "",
         {
             Runs("REP1", "&New", "MSG1"),
             Runs("REP2", "&Foward", "MSG8"),
             Runs("REP3", "&Edit Header", "MSG13"),
             Runs("REP4", "&Save Changes", "MSG12"),
             Runs("REP5", "&Add Tagline", "MSG14"),
             Runs("REP6", "&Delete", "MSG3"),
             After("REP8", Runs("REP9", "Add &to Address Book", "BOOK1")),
         }},
        {"ADD0",
         "",
         {
             Runs("ADD1", "&Add", "BOOK2"),
             Runs("ADD2", "&Edit", "BOOK3"),
             Runs("ADD3", "&Delete", "BOOK4"),
         }},
        {"MW0",
         "",
         {
             Runs("MW1", "Select &All", "EDIT6"),
             Runs("MW2", "&Copy", "EDIT3"),
         }},
        {"MR0",
         "",
         {
             Runs("MR1", "&Undo", "EDIT1"),
             After("MR2", Runs("MR3", "Cu&t", "EDIT2")),
             Runs("MR4", "&Copy", "EDIT3"),
             Runs("MR5", "&Paste", "EDIT4"),
             Runs("MR6", "&Delete", "EDIT5"),
             After("MR7", Runs("MR8", "Select &All", "EDIT6")),
         }},
        {"OPEN0", "", {Runs("OPEN1", "Open", "OpenListItem")}},
        {"AREA0",
         "",
         {
             Runs("AREA1", "Toggle status", "BBS5"),
             Runs("AREA2", "Reset configuration", "BBS6"),
         }},
    };
}

ToolbarButton Sep(int index, ToolbarGroup group) {
    ToolbarButton b{index, "", "", group, ""};
    b.kind = ToolbarKind::Separator;
    return b;
}

ToolbarButton Button(int index, std::string tooltip, std::string runsAs, ToolbarGroup group,
                     std::string icon) {
    return ToolbarButton{index, std::move(tooltip), std::move(runsAs), group, std::move(icon)};
}

std::vector<ToolbarButton> BuildToolbar() {
    using G = ToolbarGroup;
    std::vector<ToolbarButton> bar{
        Sep(1, G::Navigation),
        Button(2, "Go back", "TB2", G::Navigation, "go-previous"),
        Button(3, "Go forward", "TB3", G::Navigation, "go-next"),
        Sep(4, G::File),
        Button(5, "Save to file", "MSG11", G::File, "document-save-as"),
        Button(6, "Print", "MSG10", G::File, "document-print"),
        Sep(7, G::Edit),
        Button(8, "Cut", "EDIT2", G::Edit, "edit-cut"),
        Button(9, "Copy", "EDIT3", G::Edit, "edit-copy"),
        Button(10, "Paste", "EDIT4", G::Edit, "edit-paste"),
        Button(11, "Undo", "EDIT1", G::Edit, "edit-undo"),
        Sep(12, G::Bbs),
        Button(13, "New BBS", "BBS1", G::Bbs, "list-add"),
        Button(14, "Delete BBS", "BBS3", G::Bbs, "list-remove"),
        Sep(15, G::Messages),
        Button(16, "New message", "MSG1", G::Messages, "mail-message-new"),
        Button(17, "Reply message", "MSG2", G::Messages, "mail-reply-sender"),
        Button(18, "Forward message", "MSG8", G::Messages, "mail-forward"),
        // Its tooltip speaks of the body, but the button edits the header, as "Edit &Header"
        // does; the two items always share their enabled state.
        Button(19, "Edit message body", "MSG13", G::Messages, "document-properties"),
        Button(20, "Save message", "MSG12", G::Messages, "document-save"),
        Button(21, "Add tagline to message", "MSG14", G::Messages, "insert-text"),
        Button(22, "Delete message", "MSG3", G::Messages, "edit-delete"),
        Sep(23, G::View),
        Button(24, "View messages in extended mode", "TB24", G::View, "text-html"),
        Button(25, "View messages in text mode", "TB25", G::View, "text-x-generic"),
        Sep(26, G::UserBook),
        Button(27, "Add entry to userbook", "BOOK1", G::UserBook, "contact-new"),
        Button(28, "Edit userbook entry", "BOOK3", G::UserBook, "x-office-address-book"),
        Button(29, "Delete userbook entry", "BOOK4", G::UserBook, "user-trash"),
        Sep(30, G::Navigation),
        Button(31, "Help", "HELP1", G::Navigation, "help-contents"),
        Sep(32, G::Navigation),
        Sep(33, G::Navigation),
    };
    for (std::size_t i = 0; i < bar.size(); ++i) {
        auto& b = bar[i];
        if (b.index >= 30) b.alwaysShown = true;
        if (b.index == 32) b.widthTwips = 200;
        if (b.index == 2 || b.index == 3 || b.index == 20 || b.index == 21)
            b.enabledAtStart = false;
        if (b.index == 24 || b.index == 25) b.kind = ToolbarKind::Toggle;
        if (i > 0 && b.kind != ToolbarKind::Separator && bar[i - 1].kind == ToolbarKind::Separator)
            b.separatorBefore = true;
    }
    return bar;
}

const MenuItem* FindIn(const std::vector<MenuItem>& items, const std::string& name) {
    for (const auto& item : items) {
        if (item.name == name) return &item;
        if (const auto* inner = FindIn(item.submenu, name)) return inner;
    }
    return nullptr;
}

void CollectCommands(const std::vector<MenuItem>& items, std::vector<std::string>& out) {
    for (const auto& item : items) {
        if (item.submenu.empty())
            out.push_back(item.name);
        else
            CollectCommands(item.submenu, out);
    }
}

void Set(Browser& b, std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) b.Command(name).enabled = enabled;
}

bool OutHoldsAreaChanges(const ProgramFolder& folder) {
    return !ListFiles(folder.Out(), "*.pdq").empty();
}

MenuItem Helped(MenuItem item, std::string help) {
    item.helpText = std::move(help);
    return item;
}

// Ctrl+F stays with "&Forward"; finding in the message takes Ctrl+E.
std::vector<MenuAdditions> BuildReaderMenuItems() {
    return {
        {"EDIT0",
         {
             After("EDIT11", Helped(Item("EDIT8", "&Find...", "Ctrl+E"),
                                    "Find a text in the message shown")),
             Helped(Item("EDIT9", "Find &Next", "F3"), "Find the same text again further on"),
             Helped(Item("EDIT10", "Search &Messages...", "Ctrl+Shift+F"),
                    "Search the headers or texts of the packet or of every packet of the BBS"),
         }},
        {"MSG0",
         {
             After("MSGSEPARATOR3",
                   Helped(Item("MSG21", "Next &Unread", "Ctrl+U"),
                          "Show the next unread message, of this area or the next one")),
             Helped(Item("MSG22", "Go to &Original", "Ctrl+G"),
                    "Show the message this one answers"),
             Helped(Item("MSG23", "&Replies", "Ctrl+Shift+R"),
                    "List the messages that answer this one"),
             Helped(Item("MSG24", "Sort by &Thread", "Ctrl+Shift+T"),
                    "Order the listing by thread, each reply under the message it answers"),
         }},
    };
}

std::vector<ToolbarButton> BuildReaderToolbar() {
    ToolbarButton search = Button(34, "Search messages", "EDIT10", ToolbarGroup::Messages,
                                  "edit-find");
    search.separatorBefore = true;
    ToolbarButton next = Button(35, "Next unread message", "MSG21", ToolbarGroup::Messages,
                                "go-down");
    search.enabledAtStart = next.enabledAtStart = false;
    return {search, next};
}

}  // namespace

const std::vector<MenuAdditions>& ReaderMenuItems() {
    static const std::vector<MenuAdditions> items = BuildReaderMenuItems();
    return items;
}

const Menu& ListingHeaderPopup() {
    static const Menu popup{"HDR0", "", {Runs("HDR1", "Sort by &Thread", "MSG24")}};
    return popup;
}

const std::vector<ToolbarButton>& ReaderToolbarButtons() {
    static const std::vector<ToolbarButton> bar = BuildReaderToolbar();
    return bar;
}

std::vector<std::string> ReaderCommandNames() {
    std::vector<std::string> names;
    for (const auto& added : ReaderMenuItems())
        for (const auto& item : added.items) names.push_back(item.name);
    return names;
}

const MenuItem* FindReaderItem(const std::string& itemName) {
    for (const auto& added : ReaderMenuItems())
        if (const auto* item = FindIn(added.items, itemName)) return item;
    return nullptr;
}

const std::vector<Menu>& MainMenus() {
    static const std::vector<Menu> menus = BuildMainMenus();
    return menus;
}

const std::vector<Menu>& PopupMenus() {
    static const std::vector<Menu> menus = BuildPopupMenus();
    return menus;
}

const std::vector<ToolbarButton>& ToolbarButtons() {
    static const std::vector<ToolbarButton> bar = BuildToolbar();
    return bar;
}

std::vector<std::string> AllCommandNames() {
    std::vector<std::string> names;
    for (const auto& menu : MainMenus()) CollectCommands(menu.items, names);
    for (const auto& b : ToolbarButtons())
        if (b.runsAs.rfind("TB", 0) == 0) names.push_back(b.runsAs);
    return names;
}

const Menu* FindPopupMenu(const std::string& popupName) {
    for (const auto& menu : PopupMenus())
        if (menu.name == popupName) return &menu;
    return nullptr;
}

std::string CodePageItem(const char* codePage) {
    return std::string("BBS30_") + codePage;
}

const MenuItem* FindMenuItem(const std::string& itemName) {
    for (const auto& menu : MainMenus())
        if (const auto* item = FindIn(menu.items, itemName)) return item;
    return nullptr;
}

const ToolbarButton* FindToolbarButton(int index) {
    for (const auto& b : ToolbarButtons())
        if (b.index == index) return &b;
    return nullptr;
}

std::string DisplayCaption(const MenuItem& item) {
    return item.hint.empty() ? item.caption : item.caption + "\t" + item.hint;
}

bool ToolbarEntryVisible(const ToolbarButton& button, const WindowState& window) {
    if (button.alwaysShown) return true;
    return window.toolbarGroups[static_cast<std::size_t>(button.group)];
}

void InitialCommandState(AppContext& ctx) {
    Browser& b = ctx.browser;
    for (const auto& name : AllCommandNames()) {
        CommandState& state = b.Command(name);
        state = CommandState{};
        if (const auto* item = FindMenuItem(name)) {
            state.enabled = item->enabledAtStart;
            state.visible = item->visible;
        }
    }
    Set(b, {"TB2", "TB3"}, false);
    for (const auto& name : ReaderCommandNames()) b.Command(name) = CommandState{false};
    SelectViewMode(ctx, ctx.window.viewExtended);
}

void SelectViewMode(AppContext& ctx, bool extended) {
    ctx.window.viewExtended = extended;
    ctx.browser.Command("TB24").checked = extended;
    ctx.browser.Command("TB25").checked = !extended;
}

void UpdateCommandState(AppContext& ctx, NodeKind kind) {
    Browser& b = ctx.browser;
    const bool computer = kind == NodeKind::Computer;
    const bool config = kind == NodeKind::AreaConfig;
    const bool book = kind == NodeKind::AddressBook;
    const bool files = kind == NodeKind::NewFiles;

    b.Command("MSG1").enabled = !computer && !config;
    b.Command("BOOK2").enabled = book;
    b.Command("EDIT3").enabled = files;
    Set(b, {"MSG10", "MSG11"}, book || files);
    Set(b, {"BOOK1", "BOOK3", "BOOK4", "EDIT1", "EDIT2", "EDIT4", "EDIT5",
            "EDIT6", "MSG2",  "MSG3",  "MSG5",  "msg6",  "msg7",  "MSG8",
            "MSG9",  "MSG12", "MSG13", "MSG14", "MSG19", "BBS3",  "BBS5"},
        false);
    b.Command("BBS6").enabled = OutHoldsAreaChanges(ctx.folder);

    // Searching and reading on need a packet; the thread commands a message shown.
    const bool messages = kind == NodeKind::Area || ListsManyAreas(kind);
    b.Command("EDIT10").enabled = messages || kind == NodeKind::Packet || files;
    b.Command("MSG21").enabled = messages || kind == NodeKind::Packet;
    b.Command("MSG24").enabled = messages;
    Set(b, {"EDIT8", "EDIT9"}, files);
    Set(b, {"MSG22", "MSG23"}, false);
}

void UpdateRowCommandState(AppContext& ctx) {
    Browser& b = ctx.browser;
    const TreeNode* node = b.tree.Selected();
    if (!node) return;
    switch (node->kind) {
        case NodeKind::Computer:
            b.Command("BBS3").enabled = true;
            break;
        case NodeKind::Area:
        case NodeKind::Personal:
        case NodeKind::SearchResults:
            Set(b,
                {"BOOK1", "MSG1", "MSG2", "MSG8", "MSG5", "msg6", "msg7", "MSG19", "MSG10", "MSG11",
                 "EDIT6"},
                true);
            Set(b, {"BOOK2", "BOOK3", "BOOK4", "MSG3", "MSG9", "MSG12", "MSG13", "MSG14", "BBS3"},
                false);
            Set(b, {"EDIT8", "EDIT9", "MSG22", "MSG23"}, true);
            break;
        case NodeKind::Outbox:
            Set(b, {"BOOK1", "MSG1", "MSG3", "MSG8", "MSG9", "MSG13", "MSG10", "MSG11"}, true);
            Set(b,
                {"BOOK2", "BOOK3", "BOOK4", "MSG2", "MSG5", "msg6", "msg7", "MSG12", "MSG14",
                 "BBS3"},
                false);
            Set(b, {"EDIT8", "EDIT9"}, true);
            break;
        case NodeKind::AddressBook:
            Set(b, {"BOOK2", "BOOK3", "BOOK4"}, true);
            Set(b, {"BOOK1", "BBS3"}, false);
            break;
        case NodeKind::AreaConfig:
            Set(b, {"BBS5", "BBS6"}, true);
            break;
        default:
            break;
    }
}

void SetEditModeCommandState(AppContext& ctx, bool editing) {
    Browser& b = ctx.browser;
    b.Command(kEditBodyCommand).checked = editing;
    Set(b, {"MSG12", "MSG14", "EDIT1", "EDIT2", "EDIT4", "EDIT5", "EDIT6"}, editing);
    b.Command("EDIT3").enabled = true;
}

}  // namespace vm
