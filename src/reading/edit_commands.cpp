#include "reading/edit_commands.h"

namespace vm {

namespace {

// The pane refuses edits itself while read-only too; asking first keeps that rule here, where
// it does not depend on what a pane implementation chooses.
bool Editable(const AppContext& ctx) {
    return !ctx.messagePane.ReadOnly();
}

}  // namespace

void EditUndo(AppContext& ctx) {
    if (Editable(ctx)) ctx.messagePane.Undo();
}

void EditCut(AppContext& ctx) {
    if (Editable(ctx)) ctx.messagePane.Cut();
}

void EditCopy(AppContext& ctx) {
    if (ctx.messagePane.HasSelection())
        ctx.messagePane.Copy();
    else
        ctx.messagePane.CopyAll();
}

void EditPaste(AppContext& ctx) {
    if (Editable(ctx)) ctx.messagePane.Paste();
}

void EditClear(AppContext& ctx) {
    if (Editable(ctx)) ctx.messagePane.ClearSelection();
}

void EditSelectAll(AppContext& ctx) {
    ctx.messagePane.SelectAll();
}

}  // namespace vm
