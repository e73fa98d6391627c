// The edit commands of the message box `messaggio` ("&Edit" menu, toolbar, popups). A message
// on show is read-only: only copying and selecting work on it.
#pragma once

#include "model/app_context.h"

namespace vm {

void EditUndo(AppContext& ctx);
void EditCut(AppContext& ctx);
// The selected text, or the whole text when nothing is selected.
void EditCopy(AppContext& ctx);
void EditPaste(AppContext& ctx);
// Deletes the selected text.
void EditClear(AppContext& ctx);
void EditSelectAll(AppContext& ctx);

}  // namespace vm
