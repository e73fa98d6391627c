// Editing a waiting message in the outbox: the unsaved-reply guard, the edit mode of the
// message pane and the warning on characters the BBS's code page cannot hold.
#pragma once

#include <string>
#include <string_view>

#include "model/app_context.h"
#include "model/outcome.h"

namespace vm {

// What became of an edited reply before a command that leaves it.
enum class EditedReply {
    Untouched,  // nothing was being edited, or the user answered No
    Saved,      // the pane's text is in its message file
    Stay,       // the user pressed Cancel: the edit stays, and the command is not run
};

// When the reply shown has unsaved changes and is being edited, asks "Reply modified. Do you
// want save it?" (Yes, No, Cancel) and on Yes saves the pane's plain text into Out/<CurMsg>;
// so it does when the question went unanswered because the program is ending. On Cancel the
// edit mode and the changes stay, and the selection goes back to the reply's row. Otherwise
// clears ReplyModified. OpenNode packs the outbox after Saved for a Computer or BBS node.
EditedReply ConfirmSaveModifiedReply(AppContext& ctx);

// Enters or leaves the edit mode of `messaggio` (the tick of `MSG9`) and switches the commands
// that belong to it.
void ToggleBodyEditing(AppContext& ctx);
void EnterEditMode(Browser& browser, TextPane& messagePane);
void LeaveEditMode(Browser& browser, TextPane& messagePane);
bool EditMode(const Browser& browser);

// "&Save Changes": the plain text of `messaggio` into the message file of the selected
// outbox row, lines ended by CR LF. Edit mode stays on.
Outcome SaveEditedReply(AppContext& ctx);

// The message file after an edit: `shownText` is the pane's plain text now, `original` the
// file the pane showed (in the extended view or not). Every line the user left as it was keeps
// its bytes and its line end, lines the pane hides stay where they were, and the lines the user
// typed end in CR LF; an untouched text gives back `original` itself.
std::string EditedMessageFile(std::string_view original, const std::string& shownText,
                              bool extended, bool utf8);

// Tells the user, before a message is written, which of its characters the BBS's code page
// cannot hold (UTF-8, each once); nothing when there are none.
void WarnUnwritable(Prompts& prompts, const char* codePage, const std::string& unwritable);

}  // namespace vm
