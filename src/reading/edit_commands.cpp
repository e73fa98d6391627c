#include "reading/edit_commands.h"

namespace vm {

namespace {

// The pane refuses edits itself while read-only too; asking first keeps that rule here, where
// it does not depend on what a pane implementation chooses.
bool Editable(const AppContext& ctx) {
    return !ctx.messaggio.ReadOnly();
}

}  // namespace

void EditUndo(AppContext& ctx) {
    if (Editable(ctx)) ctx.messaggio.Undo();
}

void EditCut(AppContext& ctx) {
    if (Editable(ctx)) ctx.messaggio.Cut();
}

void EditCopy(AppContext& ctx) {
    if (ctx.messaggio.HasSelection())
        ctx.messaggio.Copy();
    else
        ctx.messaggio.CopyAll();
}

void EditPaste(AppContext& ctx) {
    if (Editable(ctx)) ctx.messaggio.Paste();
}

void EditClear(AppContext& ctx) {
    if (Editable(ctx)) ctx.messaggio.ClearSelection();
}

void EditSelectAll(AppContext& ctx) {
    ctx.messaggio.SelectAll();
}

}  // namespace vm
