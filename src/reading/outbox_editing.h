// Editing a waiting message in the outbox: the unsaved-reply guard, the edit mode of the
// message pane and the warning on characters the BBS's code page cannot hold.
#pragma once

#include "model/app_context.h"

namespace vm {

// When the reply shown has unsaved changes and is being edited, asks "Reply modified. Do you
// want save it?" and on Yes saves the pane's plain text into Out/<CurMsg>; so it does when the
// question went unanswered because the program is ending. Clears ReplyModified. Returns true
// when it saved (OpenNode then packs the outbox for a Computer or BBS node).
bool ConfirmSaveModifiedReply(AppContext& ctx);

// Enters or leaves the edit mode of `messaggio` (the tick of `MSG9`) and switches the commands
// that belong to it.
void ToggleBodyEditing(AppContext& ctx);
void EnterEditMode(AppContext& ctx);
void LeaveEditMode(AppContext& ctx);
bool EditMode(const AppContext& ctx);

// "&Save Changes": the plain text of `messaggio` into the message file of the selected
// outbox row, lines ended by CR LF. Edit mode stays on.
bool SaveEditedReply(AppContext& ctx);

// The pane's plain text as a message file: every line ended by CR LF, with at most one of its
// trailing blanks kept.
std::string MessageFileText(const std::string& plainText);

// Tells the user, before a message is written, which of its characters the BBS's code page
// cannot hold (UTF-8, each once); nothing when there are none.
void WarnUnwritable(AppContext& ctx, const std::string& unwritable);

}  // namespace vm
