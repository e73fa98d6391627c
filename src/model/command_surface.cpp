/*
 * Describes the window's menus, popups and toolbar as data, and records the facts from which the
 * command states are derived. Small helpers build and modify single items, the Build functions
 * assemble them into lists, and each accessor builds its list on the first call and then hands out
 * the same one, so pointers returned by the lookups stay valid. The reader's own additions are
 * kept in lists apart from the main ones and have their own lookup. The functions at the end write
 * only facts into the browser; CommandStateOf turns these into enabled, checked and visible.
 * Opening a node clears what was noted of a row, so a row has to be noted after its node.
 */
#include "model/command_surface.h"

#include "formats/code_page.h"
#include "store/files.h"

namespace vm {

namespace {

// The other item helpers all start from this one. Fields not set here keep the defaults of
// MenuItem until a wrapper such as After or Disabled changes them.
MenuItem Item(std::string name, std::string caption, std::string shortcut = {}) {
    MenuItem item;
    item.name = std::move(name);
    item.caption = std::move(caption);
    item.shortcut = std::move(shortcut);
    return item;
}

// A main menu item: the command's own objectName from the one table.
MenuItem Item(Command command, std::string caption, std::string shortcut = {}) {
    // The name is a C string, which converts to std::string but not to Command, so this picks the
    // overload above and does not call itself.
    MenuItem item = Item(ObjectNameOf(command), std::move(caption), std::move(shortcut));
    item.command = command;
    return item;
}

// A separator is no entry of its own but a property of the item that follows it. Code that walks a
// menu therefore meets real items only, and moving an item takes its separator along.
MenuItem After(std::string separatorName, MenuItem item) {
    item.separatorBefore = true;
    item.separatorName = std::move(separatorName);
    return item;
}

// The key goes into the hint and the shortcut stays empty, so for these items the key is just text
// that DisplayCaption adds to the caption.
MenuItem Hinted(Command command, std::string caption, std::string hint) {
    MenuItem item = Item(command, std::move(caption));
    item.hint = std::move(hint);
    return item;
}

// This rules only the state at start. Once a node is open, EnabledUnder decides, and it falls back
// on the start value only for commands that no node rules.
MenuItem Disabled(MenuItem item) {
    item.enabledAtStart = false;
    return item;
}

// Says that the item can carry a tick; whether a command's tick is set comes from Checked in the
// command states.
MenuItem Checkable(MenuItem item) {
    item.checkable = true;
    return item;
}

// The head of a submenu is given a name but no command, so code that walks the items must not
// expect a command on each of them.
MenuItem Submenu(std::string name, std::string caption, std::vector<MenuItem> items) {
    MenuItem item = Item(std::move(name), std::move(caption));
    item.submenu = std::move(items);
    return item;
}

// A popup item, named as the popup names it, running a command of the menus (none for `NEW1`,
// whose command depends on the selected node).
MenuItem Runs(std::string name, std::string caption, std::optional<Command> runs) {
    // A popup's names are its own and can equal a main menu name with another meaning: "MSG3" is
    // Forward in the message popup but DeleteMessage in the table of objectNames. So the command
    // is passed in and must not be looked up from the name.
    MenuItem item = Item(std::move(name), std::move(caption));
    item.command = runs;
    return item;
}

// A ticked item per code page a BBS may be read in, the BBS's own page ticked.
std::vector<MenuItem> CodePageItems() {
    std::vector<MenuItem> items;
    for (const char* page : KnownCodePages()) {
        // The page's identifier serves as caption too. These items run no Command; codePage is
        // what tells them apart, and they start disabled.
        MenuItem item = Disabled(Item(CodePageItem(page), page));
        item.codePage = page;
        item.checkable = true;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<Menu> BuildMainMenus() {
    // Built ahead of the list because it needs two fields that no single helper sets. AtStart
    // copies the hidden flag into the command's state and nothing in CommandStateOf changes it
    // later, so opening a node can enable this command but does not show it.
    MenuItem editBody = Item(Command::EditBody, "Edit &Body");
    editBody.checkable = true;
    editBody.visible = false;

    // AtStart finds these items by objectName and takes enabledAtStart and visible from them, so a
    // Disabled here also sets the start state of the command wherever else it is offered.
    return {
        {"FILE0",
         "&File",
         {
             Item(Command::SaveToFile, "&Save"),
             After("SEP20", Item(Command::Print, "&Print", "Ctrl+P")),
             Item(Command::PrintSetup, "P&rint Setup"),
             After("SEP21", Item(Command::Exit, "&Exit")),
         }},
        {"EDIT0",
         "&Edit",
         {
             Hinted(Command::Undo, "&Undo", "Ctrl+Z"),
             After("sep5", Hinted(Command::Cut, "Cu&t", "Ctrl+X")),
             Hinted(Command::Copy, "&Copy", "Ctrl+C"),
             Hinted(Command::Paste, "&Paste", "Ctrl+V"),
             Hinted(Command::Clear, "C&lear", "Del"),
             After("EDIT7", Item(Command::SelectAll, "&Select All", "Ctrl+A")),
         }},
        {"bbs0",
         "&Bbs",
         {
             Item(Command::NewBbs, "&New Bbs"),
             Item(Command::RemoveBbs, "&Remove Bbs"),
             After("separator2", Item(Command::SaveReplies, "&Save Replies")),
             After("separator4",
                   Submenu("BBS21", "&Area Configuration",
                           {
                               Item(Command::ToggleAreaSubscription, "&Toggle area subscription"),
                               Item(Command::ResetAreaSubscription, "Reset &area subscription"),
                           })),
             Submenu("BBS30", "&Code Page", CodePageItems()),
             After("BBS20", Submenu("BBS7", "&File Request",
                                    {
                                        Item(Command::NewFileRequest, "&New"),
                                        Item(Command::EditFileRequest, "&Edit"),
                                        Item(Command::DeleteFileRequest, "&Delete"),
                                    })),
         }},
        {"MSG0",
         "&Message",
         {
             Item(Command::NewMessage, "&New", "Ctrl+N"),
             Item(Command::Reply, "&Reply", "Ctrl+R"),
             Item(Command::Forward, "&Forward", "Ctrl+F"),
             Item(Command::EditHeader, "Edit &Header", "Ctrl+H"),
             editBody,
             Disabled(Item(Command::SaveChanges, "&Save Changes", "Ctrl+S")),
             Disabled(Item(Command::AddTagline, "Add &Tagline", "Ctrl+T")),
             Item(Command::DeleteMessage, "&Delete", "Ctrl+D"),
             After("MSGSEPARATOR2", Submenu("MSG20", "&Mark as",
                                            {
                                                Item(Command::MarkRead, "Read"),
                                                Item(Command::MarkUnread, "Unread"),
                                                Item(Command::MarkReplied, "Replied"),
                                                Item(Command::MarkForwarded, "Forwarded"),
                                            })),
         }},
        {"BOOK0",
         "&Address Book",
         {
             Item(Command::AddToAddressBook, "Add to Address &Book", "Ctrl+B"),
             After("SEP23", Item(Command::AddAddressBookEntry, "&Add Entry")),
             Item(Command::EditAddressBookEntry, "&Edit Entry"),
             Item(Command::DeleteAddressBookEntry, "&Delete Entry"),
         }},
        {"TOOL0",
         "&Tools",
         {
             Item(Command::TaglineEditor, "&Tagline Editor"),
             Item(Command::SignatureEditor, "&Signature Editor"),
             After("SEP11", Item(Command::Options, "&Options...", "Ctrl+O")),
         }},
        {"HELP0",
         "&Help",
         {
             Item(Command::HelpTopics, "&Topics", "F1"),
             After("SEP22", Item(Command::About, "&About Velmorinth...")),
         }},
    };
}

// Popups have no caption and are found by name. A command may sit in several of them, as
// AddToAddressBook does in MSG0 and REP0; since states are derived per command and not per item,
// such entries agree. "NEW1" is the one entry built with Runs that carries no command, so whoever
// runs it has to choose one by the selected node.
std::vector<Menu> BuildPopupMenus() {
    return {
        {"BBS0",
         "",
         {
             Runs("BBS3", "&Open", Command::OpenListItem),
             Runs("BBS1", "&New", Command::NewBbs),
             Runs("BBS2", "&Remove", Command::RemoveBbs),
         }},
        {"NEW0",
         "",
         {
             Runs("New2", "&Open", Command::OpenListItem),
             Runs("NEW1", "&New", std::nullopt),
         }},
        {"MSG0",
         "",
         {
             Runs("MSG1", "&New", Command::NewMessage),
             Runs("MSG2", "&Reply", Command::Reply),
             Runs("MSG3", "&Forward", Command::Forward),
             Submenu("MSG4", "&Mark as",
                     {
                         Runs("MSG5", "&Read", Command::MarkRead),
                         Runs("MSG6", "&Unread", Command::MarkUnread),
                         Runs("MSG7", "&Replied", Command::MarkReplied),
                         Runs("MSG8", "&Forwarded", Command::MarkForwarded),
                     }),
             After("MSG9", Runs("MSG10", "Add to Address Book", Command::AddToAddressBook)),
         }},
        {"REP0",
         "",
         {
             Runs("REP1", "&New", Command::NewMessage),
             Runs("REP2", "&Foward", Command::Forward),
             Runs("REP3", "&Edit Header", Command::EditHeader),
             Runs("REP4", "&Save Changes", Command::SaveChanges),
             Runs("REP5", "&Add Tagline", Command::AddTagline),
             Runs("REP6", "&Delete", Command::DeleteMessage),
             After("REP8", Runs("REP9", "Add &to Address Book", Command::AddToAddressBook)),
         }},
        {"ADD0",
         "",
         {
             Runs("ADD1", "&Add", Command::AddAddressBookEntry),
             Runs("ADD2", "&Edit", Command::EditAddressBookEntry),
             Runs("ADD3", "&Delete", Command::DeleteAddressBookEntry),
         }},
        {"MW0",
         "",
         {
             Runs("MW1", "Select &All", Command::SelectAll),
             Runs("MW2", "&Copy", Command::Copy),
         }},
        {"MR0",
         "",
         {
             Runs("MR1", "&Undo", Command::Undo),
             After("MR2", Runs("MR3", "Cu&t", Command::Cut)),
             Runs("MR4", "&Copy", Command::Copy),
             Runs("MR5", "&Paste", Command::Paste),
             Runs("MR6", "&Delete", Command::Clear),
             After("MR7", Runs("MR8", "Select &All", Command::SelectAll)),
         }},
        {"OPEN0", "", {Runs("OPEN1", "Open", Command::OpenListItem)}},
        {"AREA0",
         "",
         {
             Runs("AREA1", "Toggle status", Command::ToggleAreaSubscription),
             Runs("AREA2", "Reset configuration", Command::ResetAreaSubscription),
         }},
    };
}

// Separators are numbered along with the buttons and belong to a group, so that they disappear
// together with it.
ToolbarButton Sep(int index, ToolbarGroup group) {
    ToolbarButton b{index, "", std::nullopt, group, ""};
    b.kind = ToolbarKind::Separator;
    return b;
}

// The kind is left at its default here; BuildToolbar turns the two view buttons into toggles
// afterwards.
ToolbarButton Button(int index, std::string tooltip, Command runs, ToolbarGroup group,
                     std::string icon) {
    return ToolbarButton{index, std::move(tooltip), runs, group, std::move(icon)};
}

// The indices run from 1 to 33 without a gap, so an entry's index is its position plus one. They
// are also the numbers in the "TB<n>" objectNames: GoBack is "TB2" and has index 2. Inserting an
// entry in the middle would shift those names and the numbers tested in the loop below.
std::vector<ToolbarButton> BuildToolbar() {
    using G = ToolbarGroup;
    std::vector<ToolbarButton> bar{
        Sep(1, G::Navigation),
        Button(2, "Go back", Command::GoBack, G::Navigation, "go-previous"),
        Button(3, "Go forward", Command::GoForward, G::Navigation, "go-next"),
        Sep(4, G::File),
        Button(5, "Save to file", Command::SaveToFile, G::File, "document-save-as"),
        Button(6, "Print", Command::Print, G::File, "document-print"),
        Sep(7, G::Edit),
        Button(8, "Cut", Command::Cut, G::Edit, "edit-cut"),
        Button(9, "Copy", Command::Copy, G::Edit, "edit-copy"),
        Button(10, "Paste", Command::Paste, G::Edit, "edit-paste"),
        Button(11, "Undo", Command::Undo, G::Edit, "edit-undo"),
        Sep(12, G::Bbs),
        Button(13, "New BBS", Command::NewBbs, G::Bbs, "list-add"),
        Button(14, "Delete BBS", Command::RemoveBbs, G::Bbs, "list-remove"),
        Sep(15, G::Messages),
        Button(16, "New message", Command::NewMessage, G::Messages, "mail-message-new"),
        Button(17, "Reply message", Command::Reply, G::Messages, "mail-reply-sender"),
        Button(18, "Forward message", Command::Forward, G::Messages, "mail-forward"),
        // Its tooltip speaks of the body, but the button edits the header, as "Edit &Header"
        // does; the two items always share their enabled state.
        Button(19, "Edit message body", Command::EditHeader, G::Messages, "document-properties"),
        Button(20, "Save message", Command::SaveChanges, G::Messages, "document-save"),
        Button(21, "Add tagline to message", Command::AddTagline, G::Messages, "insert-text"),
        Button(22, "Delete message", Command::DeleteMessage, G::Messages, "edit-delete"),
        Sep(23, G::View),
        Button(24, "View messages in extended mode", Command::ExtendedView, G::View, "text-html"),
        Button(25, "View messages in text mode", Command::TextView, G::View, "text-x-generic"),
        Sep(26, G::UserBook),
        Button(27, "Add entry to userbook", Command::AddToAddressBook, G::UserBook, "contact-new"),
        Button(28, "Edit userbook entry", Command::EditAddressBookEntry, G::UserBook,
               "x-office-address-book"),
        Button(29, "Delete userbook entry", Command::DeleteAddressBookEntry, G::UserBook,
               "user-trash"),
        Sep(30, G::Navigation),
        Button(31, "Help", Command::HelpTopics, G::Navigation, "help-contents"),
        Sep(32, G::Navigation),
        Sep(33, G::Navigation),
    };
    // The second pass sets what depends on an entry's number or on its neighbour. It tests
    // b.index, not i, which is one lower.
    for (std::size_t i = 0; i < bar.size(); ++i) {
        auto& b = bar[i];
        // Help and the separators around it belong to Navigation, but this keeps them in view when
        // that group is switched off. Go back and Go forward, in the same group, do go away.
        if (b.index >= 30) b.alwaysShown = true;
        // A twip is a twentieth of a point, so this gap is 10 points wide.
        if (b.index == 32) b.widthTwips = 200;
        // Go back, Go forward, Save message and Add tagline. This agrees with AtStart, where the
        // history is empty at first and the menu items of the other two are disabled.
        if (b.index == 2 || b.index == 3 || b.index == 20 || b.index == 21)
            b.enabledAtStart = false;
        // Extended and text view act as a pair: Checked gives one the value of extendedView and
        // the other its opposite, so exactly one is down.
        if (b.index == 24 || b.index == 25) b.kind = ToolbarKind::Toggle;
        // Only a button right after a separator gets the flag: index 2 follows separator 1 and
        // gets it, index 3 does not, and 33 does not either, being a separator after a separator.
        // The test on i keeps the unsigned i - 1 from wrapping at the first entry.
        if (i > 0 && b.kind != ToolbarKind::Separator && bar[i - 1].kind == ToolbarKind::Separator)
            b.separatorBefore = true;
    }
    return bar;
}

// Searches depth first, each item before its own submenu, and the first match wins. "MSG5" is
// found this way inside the "MSG20" submenu. The result points into the given list, so it lives
// only as long as that list stays unchanged.
const MenuItem* FindIn(const std::vector<MenuItem>& items, const std::string& name) {
    for (const auto& item : items) {
        if (item.name == name) return &item;
        // An item without a submenu passes an empty list, which returns null at once and ends the
        // recursion.
        if (const auto* inner = FindIn(item.submenu, name)) return inner;
    }
    return nullptr;
}

// One matching file is enough. The answer lets ResetAreaSubscription be enabled under any node,
// even with no row shown.
bool OutHoldsAreaChanges(const ProgramFolder& folder) {
    return !ListFiles(folder.Out(), "*.pdq").empty();
}

// In these tables only the reader's additions are given a help text.
MenuItem Helped(MenuItem item, std::string help) {
    item.helpText = std::move(help);
    return item;
}

// Ctrl+F stays with "&Forward"; finding in the message takes Ctrl+E.
std::vector<MenuAdditions> BuildReaderMenuItems() {
    // The first string of each group equals the name of a main menu, "EDIT0" or "MSG0". AtStart
    // switches these commands off whatever their enabledAtStart says, except ShowBbsColours, which
    // it switches on. Each item must carry a command, because ReaderCommands dereferences it, and
    // a submenu here would have its inner commands left out of that list.
    return {
        {"EDIT0",
         {
             After("EDIT11", Helped(Item(Command::Find, "&Find...", "Ctrl+E"),
                                    "Find a text in the message shown")),
             Helped(Item(Command::FindNext, "Find &Next", "F3"),
                    "Find the same text again further on"),
             Helped(Item(Command::SearchMessages, "Search &Messages...", "Ctrl+Shift+F"),
                    "Search the headers or texts of the packet or of every packet of the BBS"),
         }},
        {"MSG0",
         {
             After("MSGSEPARATOR3",
                   Helped(Item(Command::NextUnread, "Next &Unread", "Ctrl+U"),
                          "Show the next unread message, of this area or the next one")),
             Helped(Item(Command::GoToOriginal, "Go to &Original", "Ctrl+G"),
                    "Show the message this one answers"),
             Helped(Item(Command::ListReplies, "&Replies", "Ctrl+Shift+R"),
                    "List the messages that answer this one"),
             Helped(Item(Command::SortByThread, "Sort by &Thread", "Ctrl+Shift+T"),
                    "Order the listing by thread, each reply under the message it answers"),
             Helped(Disabled(Item(Command::RandomTagline, "Random Ta&gline", "Ctrl+Shift+G")),
                    "Add a tagline chosen at random from the archive to the message"),
             Helped(Disabled(Item(Command::TakeTagline, "Ta&ke Tagline", "Ctrl+Shift+K")),
                    "Keep the tagline of the message shown in the tagline archive"),
             Helped(Disabled(Item(Command::MarkAreaRead, "Mark &Area Read", "Ctrl+Shift+A")),
                    "Mark every unread message of this area read"),
             Helped(Disabled(Item(Command::MarkPacketRead, "Mark &Packet Read", "Ctrl+Shift+P")),
                    "Mark every unread message of the packet read"),
             Helped(Checkable(Item(Command::ShowBbsColours, "Show BBS &Colours", "Ctrl+Shift+B")),
                    "Draw messages, bulletins and file lists in the colours of the BBS"),
         }},
    };
}

std::vector<ToolbarButton> BuildReaderToolbar() {
    // The numbers go on after the 33 of the main toolbar, so an index stays unique across both
    // lists.
    ToolbarButton search =
        Button(34, "Search messages", Command::SearchMessages, ToolbarGroup::Messages, "edit-find");
    // There is no separator entry in this short list, so the flag that BuildToolbar derives from
    // the neighbour is set by hand.
    search.separatorBefore = true;
    ToolbarButton next =
        Button(35, "Next unread message", Command::NextUnread, ToolbarGroup::Messages, "go-down");
    // Matches AtStart, where both commands are off as reader items until a node is opened.
    search.enabledAtStart = next.enabledAtStart = false;
    return {search, next};
}

}  // namespace

// The local static is built once, on first use, even if several threads call at the same time.
// FindReaderItem's pointers lead into it.
const std::vector<MenuAdditions>& ReaderMenuItems() {
    static const std::vector<MenuAdditions> items = BuildReaderMenuItems();
    return items;
}

// Kept out of PopupMenus, so FindPopupMenu does not find "HDR0"; callers have to come here for it.
const Menu& ListingHeaderPopup() {
    static const Menu popup{"HDR0", "", {Runs("HDR1", "Sort by &Thread", Command::SortByThread)}};
    return popup;
}

const std::vector<ToolbarButton>& ReaderToolbarButtons() {
    static const std::vector<ToolbarButton> bar = BuildReaderToolbar();
    return bar;
}

// Gives the commands in menu order, twelve in all: three for Edit and nine for Message. The list
// is made anew on each call and belongs to the caller.
std::vector<Command> ReaderCommands() {
    std::vector<Command> commands;
    for (const auto& added : ReaderMenuItems())
        for (const auto& item : added.items) commands.push_back(*item.command);
    return commands;
}

// AtStart asks here only after FindMenuItem has found nothing, so a name used in both places would
// count as a main menu item.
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

// Looks at popups only, which matters because "MSG0" is the name of a main menu as well.
const Menu* FindPopupMenu(const std::string& popupName) {
    for (const auto& menu : PopupMenus())
        if (menu.name == popupName) return &menu;
    return nullptr;
}

// CodePageItems names its items through this function, so a lookup that uses it too keeps to the
// same form. A page called "X" gives "BBS30_X", after the submenu "BBS30" that holds the items.
std::string CodePageItem(const char* codePage) {
    return std::string("BBS30_") + codePage;
}

// Covers the items at every depth, submenu heads such as "BBS30" included, but not the menus
// themselves: "FILE0" gives null. Popup items and the reader's additions are not searched.
const MenuItem* FindMenuItem(const std::string& itemName) {
    for (const auto& menu : MainMenus())
        if (const auto* item = FindIn(menu.items, itemName)) return item;
    return nullptr;
}

// Takes the entry's number, not its position, and can return a separator. The reader's buttons, 34
// and 35, are not in this list and give null.
const ToolbarButton* FindToolbarButton(int index) {
    for (const auto& b : ToolbarButtons())
        if (b.index == index) return &b;
    return nullptr;
}

// Undo becomes "&Undo", a tab and "Ctrl+Z". An item with a real shortcut, such as Select All, has
// no hint and keeps its plain caption.
std::string DisplayCaption(const MenuItem& item) {
    return item.hint.empty() ? item.caption : item.caption + "\t" + item.hint;
}

// The group's value is used as an index, so toolbarGroups needs an entry for each ToolbarGroup, in
// the order of that enum.
bool ToolbarEntryVisible(const ToolbarButton& button, const WindowState& window) {
    if (button.alwaysShown) return true;
    return window.toolbarGroups[static_cast<std::size_t>(button.group)];
}

void InitialCommandState(AppContext& ctx) {
    // The reset has to come first, since it puts the view mode and the colours back to their
    // defaults; the next two lines then restore them from the window. It also leaves no node
    // opened, so CommandStateOf gives the states at start.
    ctx.browser.commandFacts = CommandFacts{};
    SelectViewMode(ctx.browser, ctx.window, ctx.window.viewExtended);
    ctx.browser.commandFacts.showBbsColours = ctx.window.showBbsColours;
}

// The mode is held twice, in the window state and in the facts behind the two toggle buttons.
// Changing it through this function keeps the two equal.
void SelectViewMode(Browser& browser, WindowState& window, bool extended) {
    window.viewExtended = extended;
    browser.commandFacts.extendedView = extended;
}

// Clears what belonged to the node before, even when the same node is opened again: Reply, for
// instance, is off until a row is shown. Editing, the history and the view mode are left as they
// are.
void NoteNodeOpened(Browser& browser, ProgramFolder& folder, NodeKind kind) {
    CommandFacts& facts = browser.commandFacts;
    facts.opened = kind;
    // The folder is looked at only now, so a change file that comes or goes later does not alter
    // this fact by itself.
    facts.areaChangesWaiting = OutHoldsAreaChanges(folder);
    facts.rowShown = false;
    facts.textShown = false;
    // None is not the same as false here: GoToOriginal reads none as true under message listings
    // and as false in the outbox.
    facts.namesOriginal.reset();
    facts.hasMessageId.reset();
}

void NoteRowShown(Browser& browser) {
    // With no node selected there is no listing a row could belong to, so the facts stay
    // untouched.
    if (!browser.tree.Selected()) return;
    CommandFacts& facts = browser.commandFacts;
    facts.rowShown = true;
    // These described the previous row. Whoever reads the new message has to fill them in after
    // this call, or they are wiped again; until then GoToOriginal and ListReplies are enabled in
    // message listings.
    facts.namesOriginal.reset();
    facts.hasMessageId.reset();
}

}  // namespace vm
