// The state of every command, derived in one function from what is selected and open: the
// node opened, whether a row of its listing was shown, what the message pane shows, the edit
// mode, the history and the view mode. Operations change these facts, never a command's state.
#pragma once

#include <optional>

#include "model/command.h"
#include "model/kinds.h"

namespace vm {

struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
};

struct CommandFacts {
    // The kind of the node opened last; none before the first opens (the states at start).
    std::optional<NodeKind> opened;
    // `Out` held area subscription changes when the node opened (and none was reset since).
    bool areaChangesWaiting = false;
    bool rowShown = false;   // a row of the listing was shown since the node opened
    bool textShown = false;  // a message or a waiting reply came into the pane since then
    // What the message shown says of its thread: it names the message it answers, and it has
    // an id that replies can name. None while the row shown was not read as a message.
    std::optional<bool> namesOriginal;
    std::optional<bool> hasMessageId;
    bool editing = false;  // the waiting message in the pane is being edited
    bool canGoBack = false;
    bool canGoForward = false;
    bool extendedView = true;
    bool showBbsColours = true;  // texts in the BBS's colours are drawn so
};

CommandState CommandStateOf(Command command, const CommandFacts& facts);

}  // namespace vm
