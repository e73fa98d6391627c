/*
 * Opening a navigation node runs one fixed sequence: settle an edited reply, record the history,
 * save what the node being left holds, then have the listing for the new node's kind fill the
 * list. History steps, startup, the return to the last place and rows that stand for nodes all go
 * through OpenNode, so none of them can skip the saving. The Browser in the context is the shared
 * state: tree, list, history and command facts. Relisting a download folder and closing do not
 * open a node and repeat just the steps they need.
 */
#include "session/session.h"

#include <cctype>
#include <vector>

#include "formats/codecs.h"
#include "model/command_surface.h"
#include "navigation/listings.h"
#include "navigation/packets.h"
#include "personal/address_book.h"
#include "reading/code_page_choice.h"
#include "reading/message_status.h"
#include "reading/outbox_editing.h"
#include "reading/unpacked_packet.h"
#include "reading/viewer.h"
#include "replies/area_config.h"
#include "replies/reply_packet.h"
#include "store/files.h"

namespace vm {

namespace {

// A new visit drops the keys ahead of the current position: with A, B, C and position 0, opening D
// leaves A, D and position 1.
void RecordHistory(Browser& b, const std::string& key) {
    if (b.history.position + 1 < static_cast<int>(b.history.keys.size()))
        b.history.keys.resize(static_cast<std::size_t>(b.history.position + 1));
    // Listing the current node again, as after a deletion, must not add a second entry, or Back
    // would appear to do nothing.
    if (b.history.keys.empty() || b.history.keys.back() != key) b.history.keys.push_back(key);
    b.history.position = static_cast<int>(b.history.keys.size()) - 1;
    b.commandFacts.canGoBack = b.history.keys.size() > 1;
    b.commandFacts.canGoForward = false;
}

// Opening a node from the contents list: selected, opened, then expanded.
void OpenFromList(AppContext& ctx, const std::string& key) {
    // When several keys were gathered, opening one may rebuild the tree without the next; that key
    // is skipped.
    if (!ctx.browser.tree.Find(key)) return;
    ctx.browser.tree.selectedKey = key;
    OpenNode(ctx, key);
    ctx.browser.tree.Expand(key);
}

// The keys of the nodes whose text matches, in the order they were added. Taken before any of
// them is opened, because opening a node may rebuild the tree.
template <typename Match>
std::vector<std::string> KeysWhere(const Tree& tree, Match match) {
    std::vector<std::string> keys;
    for (const auto& n : tree.Nodes())
        if (match(n)) keys.push_back(n.key);
    return keys;
}

// Moves through the history by `step` (-1 back, +1 forward) and opens the node found there.
void StepHistory(AppContext& ctx, int step) {
    Browser& b = ctx.browser;
    const int next = b.history.position + step;
    if (next < 0 || next >= static_cast<int>(b.history.keys.size())) return;
    b.history.position = next;
    bool& towards = step < 0 ? b.commandFacts.canGoBack : b.commandFacts.canGoForward;
    bool& away = step < 0 ? b.commandFacts.canGoForward : b.commandFacts.canGoBack;
    const bool atEnd = step < 0 ? next == 0 : next == static_cast<int>(b.history.keys.size()) - 1;
    // The flag for the direction of travel is cleared only on reaching an end, and the opposite
    // one is set after the move. With three keys, Back from position 2 to 1 leaves both on; Back
    // again to 0 turns canGoBack off.
    if (atEnd) towards = false;

    const std::string key = b.history.keys[static_cast<std::size_t>(next)];
    if (!b.tree.Find(key)) {
        ctx.prompts.Message("Item not reachable", "", Icon::None);
        towards = false;
        return;
    }
    // While this is set OpenNode does not record the visit; recording would cut off the keys ahead
    // and end Forward after every Back.
    b.history.stepping = true;
    OpenNode(ctx, key);
    away = true;
    b.history.stepping = false;
}

}  // namespace

void OpenNode(AppContext& ctx, const std::string& key) {
    Browser& b = ctx.browser;
    const TreeNode* found = b.tree.Find(key);
    if (!found) return;
    // Copies: the listings rebuild the tree under our feet.
    const NodeKind kind = found->kind;
    const std::string bbsId = BbsIdOf(b.tree, *found);

    // Cancel on the question of an edited reply: the user stays where they were.
    const EditedReply edited = ConfirmSaveModifiedReply(ctx);
    if (edited == EditedReply::Stay) return;
    // Recorded only after the question above, so a cancelled move leaves the history untouched.
    if (!b.history.stepping) RecordHistory(b, key);

    // Nothing returns between here and the matching calls after the switch. An early return added
    // in between would leave the browser disabled and the program busy.
    ctx.events.SetBusy(true);
    ctx.events.ProcessPending();
    ctx.events.EnableBrowser(false);

    // Packing comes before SwitchOutboxToBbs, while the outbox still belongs to the BBS being
    // left.
    if (edited == EditedReply::Saved && (kind == NodeKind::Computer || kind == NodeKind::Bbs))
        BuildReplyPacket(ctx);
    // The call is a toggle, so without the test it would switch editing on.
    if (b.commandFacts.editing) ToggleBodyEditing(ctx);

    ctx.info.Clear();
    ctx.messagePane.Clear();
    b.tree.selectedKey = key;

    // The list still holds the rows of the node being left, and their marks are not in the status
    // file yet. Saving must therefore come before the switch replaces the list.
    SaveMessageStatus(ctx);
    SwitchOutboxToBbs(ctx, bbsId);
    SaveAreaConfiguration(ctx);
    NoteNodeOpened(ctx.browser, ctx.folder, kind);
    FollowBbsCodePage(ctx, bbsId);

    // -1 means the listing has no unread count. Only an area sets it, and 0 is a real count, hence
    // the test for >= 0 below.
    int unread = -1;
    switch (kind) {
        case NodeKind::Computer:
            ListBbses(ctx.browser, ctx.folder);
            break;
        case NodeKind::Bbs:
            ListPackets(ctx, key);
            // Emptying Out and the reply-packet question belong to the outbox's owner, which
            // never drops waiting messages that are not yet safe in a reply packet.
            OfferReplyPacket(ctx, key);
            break;
        case NodeKind::Packet:
            OpenPacket(ctx, key);
            break;
        case NodeKind::Area:
            unread = ListAreaMessages(ctx, key);
            break;
        case NodeKind::Personal:
            ListPersonalMessages(ctx, key);
            break;
        case NodeKind::SearchResults:
            ListFoundMessages(ctx, key);
            break;
        case NodeKind::NewFiles:
            ShowNewFiles(ctx);
            break;
        case NodeKind::Bulletins:
            ListBulletins(ctx, key);
            break;
        case NodeKind::Outbox:
            ListOutbox(ctx);
            break;
        case NodeKind::AreaConfig:
            ListAreaConfiguration(ctx, key);
            break;
        case NodeKind::AddressBook:
            ListAddressBook(ctx, bbsId);
            break;
    }
    ApplyRememberedSort(b);

    ctx.events.EnableBrowser(true);
    ctx.events.SetBusy(false);
    b.countsUnread = unread >= 0;
    b.countText = b.PlainCountText();
    b.statusText.clear();
    b.itemShown = false;
}

void GoBack(AppContext& ctx) {
    StepHistory(ctx, -1);
}

void GoForward(AppContext& ctx) {
    StepHistory(ctx, +1);
}

void OpenListItem(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (b.list.Empty()) return;
    const std::optional<Row> row = b.list.Selected();
    if (!row) return;
    const Row chosen = *row;  // the listing is replaced by what it opens

    switch (chosen.kind) {
        case RowKind::Bbs:
            // Nodes are matched by text, so there may be several keys; they are opened in turn and
            // the last one stays on screen.
            for (const auto& k :
                 KeysWhere(b.tree, [&](const TreeNode& n) { return n.text == chosen.text; }))
                OpenFromList(ctx, k);
            break;
        case RowKind::Packet:
            for (const auto& k :
                 KeysWhere(b.tree, [&](const TreeNode& n) { return n.text == chosen.key; }))
                OpenFromList(ctx, k);
            break;
        case RowKind::Area:
            // Always the area of the packet in Work, whatever other packets the tree shows.
            OpenFromList(
                ctx, AreaNodeKey(b.openPacketMarker, std::to_string(AreaNumberValue(chosen.text))));
            break;
        // A subscription row stands for no node: activating it flips the choice in place.
        case RowKind::UnsubscribedArea:
        case RowKind::SubscribedArea:
            ToggleAreaSubscription(ctx.browser);
            break;
        case RowKind::Personal:
        case RowKind::NewFiles:
            OpenFromList(ctx, chosen.key);
            break;
        default:
            break;
    }
}

void StartBrowser(AppContext& ctx) {
    // The root must be in the tree first, since OpenNode does nothing for a key it cannot find.
    ResetTree(ctx.browser.tree);
    OpenNode(ctx, kRootKey);
    CreateFolder(ctx.folder.Data());
    // A run that never closed (a crash, a kill) left its marks in Work; the first unpacking
    // would empty them away.
    KeepMarksLeftInWork(ctx);
}

void ReopenLastPlace(AppContext& ctx, const std::string& lastKey) {
    if (lastKey.empty() || lastKey == kRootKey) return;
    Browser& b = ctx.browser;
    const NodeKey place = NodeKey::Parse(lastKey);
    if (place.bbsId.empty() || !b.tree.Find(place.bbsId)) return;
    OpenNode(ctx, place.bbsId);
    // OpenNode reports no result, so the selected key tells whether the BBS was really opened.
    if (b.tree.selectedKey != place.bbsId) return;
    switch (place.kind) {
        case NodeKind::Outbox:
        case NodeKind::AddressBook:
        case NodeKind::AreaConfig:
            if (b.tree.Find(lastKey)) OpenNode(ctx, lastKey);
            break;
        case NodeKind::Packet:
        case NodeKind::Area:
        case NodeKind::Personal:
        case NodeKind::NewFiles:
        case NodeKind::Bulletins:
        case NodeKind::SearchResults: {
            // An area or other listing of a packet comes back as its packet's row, found by the
            // file name held in the key.
            for (std::size_t i = 0; i < b.list.Size(); ++i)
                if (b.list.KindAt(i) == RowKind::Packet && b.list.KeyAt(i) == place.packetFile)
                    b.list.selected = static_cast<int>(i);
            break;
        }
        default:
            break;
    }
}

void ToggleBbsColours(AppContext& ctx) {
    Browser& b = ctx.browser;
    ctx.window.showBbsColours = !ctx.window.showBbsColours;
    b.commandFacts.showBbsColours = ctx.window.showBbsColours;
    if (b.list.kind == ListingKind::NewFiles) {
        ShowNewFiles(ctx);
        return;
    }
    if (const std::optional<Row> bulletin = b.list.Selected();
        bulletin && bulletin->kind == RowKind::Bulletin) {
        ShowBulletin(ctx, *bulletin);
        return;
    }
    const std::optional<Row> row = b.list.Selected();
    // A row can be selected with nothing shown, because opening a node clears itemShown. Without
    // that test, switching colours would open a message the user did not ask for.
    if (b.itemShown && row && IsMessage(*row)) ShowListItem(ctx);
}

bool RelistDownloadFolder(AppContext& ctx, const std::string& bbsKey) {
    Browser& b = ctx.browser;
    const TreeNode* node = b.tree.Selected();
    if (!node || node->key != bbsKey || node->kind != NodeKind::Bbs) return false;
    if (PacketFilesStamp(ctx.folder, bbsKey) == b.listedPackets) return false;
    ctx.events.SetBusy(true);
    // Called directly, since OpenNode would also record history and could raise the reply-packet
    // question. The count and status fields it normally sets are therefore set here.
    ListPackets(ctx, bbsKey);
    ctx.events.SetBusy(false);
    b.countsUnread = false;
    b.countText = b.PlainCountText();
    b.statusText.clear();
    return true;
}

bool CloseBrowser(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (ConfirmSaveModifiedReply(ctx) == EditedReply::Stay) return false;
    b.replyModified = false;
    // The order matters: marks go to the status file, that file goes into the packet, and only
    // then is Work emptied.
    SaveMessageStatus(ctx);
    const bool packed = BuildReplyPacket(ctx).done;
    if (b.PacketOpen()) StoreStatusInPacket(ctx);
    // When packing did not succeed, the waiting messages stay in Out.
    if (packed) ClearOutbox(ctx);
    // Unpacking is stopped first so that it cannot go on writing into Work while the folder is
    // emptied.
    ctx.browser.Unpacking().Stop();
    EmptyFolder(ctx.folder.Work());
    return true;
}

}  // namespace vm
