/*
 * Each command has a navigation call look for the messages, then opens the tree node that lists
 * them; going to an original also selects and shows its row.
 */
#include "session/find.h"

#include <string>

#include "navigation/threads.h"
#include "reading/viewer.h"
#include "session/session.h"

namespace vm {

SearchOutcome SearchPackets(AppContext& ctx, const SearchRequest& request, const bool& cancel) {
    Browser& b = ctx.browser;
    const auto outcome = CollectSearchResults(ctx, request, cancel);
    if (!outcome) return {};
    const std::string& open = outcome->open;
    if (!open.empty() && b.tree.Find(open)) {
        b.tree.selectedKey = open;
        OpenNode(ctx, open);
        // Looked up by key only after OpenNode, which can add nodes to the tree, so no node
        // pointer is held across that call.
        if (const TreeNode* node = b.tree.Find(open)) b.tree.Expand(node->parentKey);
    }
    ReportSearch(b, *outcome, request);
    return *outcome;
}

bool GoToOriginal(AppContext& ctx) {
    Browser& b = ctx.browser;
    const auto original = FindOriginal(ctx);
    if (!original) return false;
    // A negative row means the listing on screen lacks the original; only then is its area opened
    // and searched again.
    int row = RowOfFound(b.list, *original);
    if (row < 0) {
        const std::string area = AreaNodeKey(b.openPacketMarker, std::to_string(original->area));
        if (!b.tree.Find(area)) return false;
        b.tree.selectedKey = area;
        OpenNode(ctx, area);
        row = RowOfFound(b.list, *original);
        // The area is already open here, so this failure leaves it on screen instead of the
        // earlier listing.
        if (row < 0) return false;
    }
    b.list.selected = row;
    ShowListItem(ctx);
    return true;
}

bool ListReplies(AppContext& ctx) {
    const auto node = CollectReplies(ctx);
    if (!node) return false;
    OpenNode(ctx, *node);
    return true;
}

}  // namespace vm
