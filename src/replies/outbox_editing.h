// Editing a waiting message in the outbox: the unsaved-reply guard and the edit mode of the
// message pane.
#pragma once

#include "model/app_context.h"

namespace vm {

// When the reply shown has unsaved changes and is being edited, asks "Reply modified. Do you
// want save it?" and on Yes saves the pane's plain text into Out/<CurMsg>. Clears
// ReplyModified. Returns true when the user answered Yes (OpenNode then packs the outbox for a
// Computer or BBS node).
bool ConfirmSaveModifiedReply(AppContext& ctx);

// Enters or leaves the edit mode of `messaggio` (the tick of `MSG9`) and switches the commands
// that belong to it.
void ToggleBodyEditing(AppContext& ctx);

// Saves the plain text of `messaggio` into Out/<CurMsg> with CR LF line ends.
bool SaveEditedReply(AppContext& ctx);

}  // namespace vm
