#include "session/refresh.h"

#include "formats/codecs.h"
#include "model/keys.h"
#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "replies/area_config.h"
#include "replies/outbox_delete.h"
#include "session/session.h"

namespace vm {

namespace {

// The waiting message whose header was replaced, shown again in the listed outbox.
void ShowReplacedHeader(AppContext& ctx, const ComposeWritten& written) {
    Browser& b = ctx.browser;
    const int position = b.list.selected;
    const int sortColumn = b.list.sortColumn;
    OpenNode(ctx, b.tree.selectedKey);
    // The edited message is shown again; the remembered place only serves when its row cannot
    // be found, since a sorted list has put it elsewhere than its record's place.
    int shown = position < static_cast<int>(b.list.Size()) ? position : -1;
    for (std::size_t i = 0; i < b.list.Size(); ++i) {
        const auto key = b.list.WaitingAt(i);
        if (key && EqualsNoCase(key->fileName, written.fileName)) {
            shown = static_cast<int>(i);
            break;
        }
    }
    b.list.selected = shown;
    if (shown >= 0) ShowListItem(ctx);
    b.list.sortColumn = sortColumn;
    b.list.SortOnce();
}

void ReopenSelected(AppContext& ctx) {
    const std::string key = ctx.browser.tree.selectedKey;
    if (ctx.browser.tree.Find(key)) OpenNode(ctx, key);
}

}  // namespace

void ShowWrittenMessage(AppContext& ctx, const ComposeWritten& written) {
    switch (written.what) {
        case ComposeWritten::What::Nothing:
            return;
        case ComposeWritten::What::Header:
            ShowReplacedHeader(ctx, written);
            return;
        case ComposeWritten::What::NewMessage:
            OpenNewMessageForEditing(ctx);
            ctx.browser.replyModified = false;
            return;
    }
}

void OpenNewMessageForEditing(AppContext& ctx) {
    Browser& b = ctx.browser;
    const TreeNode* selected = b.tree.Selected();
    if (!selected || selected->kind != NodeKind::Outbox) {
        // The current id comes from the packet's file name, whose case may differ from the
        // BBS node's key (a door's MYBBS.DAT, a terminal program's mybbs.mo1).
        const std::string key = OutboxNodeKey(b.CurrentBbsId());
        const TreeNode* outbox = nullptr;
        for (const TreeNode& n : b.tree.Nodes())
            if (n.kind == NodeKind::Outbox && EqualsNoCase(n.key, key)) {
                outbox = &n;
                break;
            }
        if (!outbox) return;
        b.tree.Expand(outbox->parentKey);
        b.tree.selectedKey = outbox->key;
    }
    OpenNode(ctx, b.tree.selectedKey);
    if (b.list.Empty()) return;
    b.list.selected = static_cast<int>(b.list.Size()) - 1;
    ShowListItem(ctx);
    if (!EditMode(ctx.browser)) ToggleBodyEditing(ctx);
}

void DeleteWaitingMessage(AppContext& ctx) {
    if (DeleteSelectedWaitingMessage(ctx)) OpenNode(ctx, ctx.browser.tree.selectedKey);
}

bool AcceptAddressBookEntry(AppContext& ctx, const BookForm& form) {
    const bool written = WriteAddressBookEntry(ctx.folder, ctx.prompts, form);
    if (form.mode != BookMode::Capturing) ReopenSelected(ctx);
    return written;
}

void DeleteAddressBookEntry(AppContext& ctx) {
    if (DeleteSelectedAddressBookEntry(ctx)) ReopenSelected(ctx);
}

void ResetAreaSubscription(AppContext& ctx) {
    DiscardAreaConfiguration(ctx.browser, ctx.folder);
    const TreeNode* node = ctx.browser.tree.Selected();
    if (node && node->kind == NodeKind::AreaConfig) OpenNode(ctx, node->key);
    ctx.browser.commandFacts.areaChangesWaiting = false;
}

}  // namespace vm
