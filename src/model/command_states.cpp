#include "model/command_states.h"

#include "model/command_surface.h"

namespace vm {

namespace {

// The commands of the reader's own additions start off; every other command starts as its
// menu item says (enabled at start or not, shown or not).
CommandState AtStart(Command command, const CommandFacts& facts) {
    CommandState state;
    if (const MenuItem* item = FindMenuItem(ObjectNameOf(command))) {
        state.enabled = item->enabledAtStart;
        state.visible = item->visible;
    } else if (FindReaderItem(ObjectNameOf(command))) {
        state.enabled = false;
    }
    switch (command) {
        case Command::GoBack:
            state.enabled = facts.canGoBack;
            break;
        case Command::GoForward:
            state.enabled = facts.canGoForward;
            break;
        case Command::ShowBbsColours:
            state.enabled = true;  // a way of showing texts: always at hand
            break;
        default:
            break;
    }
    return state;
}

bool Checked(Command command, const CommandFacts& facts) {
    switch (command) {
        case Command::EditBody:
            return facts.editing;
        case Command::ExtendedView:
            return facts.extendedView;
        case Command::TextView:
            return !facts.extendedView;
        case Command::ShowBbsColours:
            return facts.showBbsColours;
        default:
            return false;
    }
}

// Whether the command is on once a node is open. The cases are the tables of the program:
// what a node of each kind allows, what a row shown under it adds, what editing adds.
bool EnabledUnder(NodeKind node, Command command, const CommandFacts& f, bool atStart) {
    // Areas and the listings of many areas list messages; the outbox lists waiting ones.
    const bool messages = node == NodeKind::Area || ListsManyAreas(node);
    const bool outbox = node == NodeKind::Outbox;
    const bool book = node == NodeKind::AddressBook;
    const bool files = node == NodeKind::NewFiles;
    const bool bulletins = node == NodeKind::Bulletins;
    const bool row = f.rowShown;
    switch (command) {
        case Command::NewMessage:
            return node != NodeKind::Computer && node != NodeKind::AreaConfig;
        case Command::Reply:
        case Command::MarkRead:
        case Command::MarkUnread:
        case Command::MarkReplied:
        case Command::MarkForwarded:
        case Command::TakeTagline:
            return row && messages;
        case Command::Forward:
        case Command::AddToAddressBook:
            return row && (messages || outbox);
        case Command::EditHeader:
        case Command::EditBody:
        case Command::DeleteMessage:
            return row && outbox;
        case Command::SaveChanges:
        case Command::AddTagline:
        case Command::RandomTagline:
        case Command::Undo:
        case Command::Cut:
        case Command::Paste:
        case Command::Clear:
            return f.editing;
        case Command::SelectAll:
            return f.editing || (row && messages);
        case Command::Copy:
            return files || f.textShown || f.editing || (row && bulletins);
        case Command::Print:
        case Command::SaveToFile:
            return book || files || (row && (messages || outbox || bulletins));
        case Command::Find:
        case Command::FindNext:
            return files || (row && (messages || outbox || bulletins));
        case Command::AddAddressBookEntry:
            return book;
        case Command::EditAddressBookEntry:
        case Command::DeleteAddressBookEntry:
            return row && book;
        case Command::RemoveBbs:
            return row && node == NodeKind::Computer;
        case Command::ToggleAreaSubscription:
            return row && node == NodeKind::AreaConfig;
        case Command::ResetAreaSubscription:
            return f.areaChangesWaiting || (row && node == NodeKind::AreaConfig);
        // Searching and reading on need a packet; the thread commands a message shown.
        case Command::SearchMessages:
            return messages || node == NodeKind::Packet || files;
        case Command::NextUnread:
            return messages || node == NodeKind::Packet;
        case Command::SortByThread:
            return messages;
        case Command::MarkAreaRead:
            return node == NodeKind::Area || (row && node == NodeKind::Packet);
        case Command::MarkPacketRead:
            return messages || files || bulletins || node == NodeKind::Packet;
        case Command::GoToOriginal:
            if (!row) return false;
            if (messages) return f.namesOriginal.value_or(true);
            return outbox && f.namesOriginal.value_or(false);
        case Command::ListReplies:
            return row && messages && f.hasMessageId.value_or(true);
        default:
            // The commands no node rules: as at start (the history buttons as the history).
            return atStart;
    }
}

}  // namespace

CommandState CommandStateOf(Command command, const CommandFacts& facts) {
    CommandState state = AtStart(command, facts);
    if (facts.opened) state.enabled = EnabledUnder(*facts.opened, command, facts, state.enabled);
    state.checked = Checked(command, facts);
    return state;
}

}  // namespace vm
