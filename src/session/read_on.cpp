#include "session/read_on.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/codecs.h"
#include "navigation/listings.h"
#include "reading/viewer.h"
#include "session/session.h"

namespace vm {

namespace {

int NextUnreadRow(const ContentsList& list, int after) {
    for (std::size_t i = static_cast<std::size_t>(after + 1); i < list.Size(); ++i)
        if (list.IsUnreadAt(i)) return static_cast<int>(i);
    return -1;
}

void Show(AppContext& ctx, int row) {
    ctx.browser.list.selected = row;
    ShowListItem(ctx);
}

}  // namespace

bool ShowNextUnread(AppContext& ctx) {
    Browser& b = ctx.browser;
    const TreeNode* node = b.tree.Selected();
    if (!node || !b.PacketOpen()) return false;
    const bool listsMessages = node->kind == NodeKind::Area || ListsManyAreas(node->kind);
    if (listsMessages) {
        if (const int row = NextUnreadRow(b.list, b.list.selected); row >= 0) {
            Show(ctx, row);
            return true;
        }
    }
    const std::string packet = b.openPacketMarker;
    const std::string shown = node->key;
    if (PacketKeyOf(b.tree, *node) != packet) return false;

    // The areas after the one on screen in the tree's order, then those before it. The marks
    // of the listing on screen are not in the status file yet, but it is not among them.
    const auto areaKeys = [&] {
        std::vector<std::string> keys;
        for (const TreeNode* n : b.tree.Children(packet))
            if (n->kind == NodeKind::Area) keys.push_back(n->key);
        return keys;
    };
    std::vector<std::string> areas = areaKeys();
    if (areas.empty()) {
        // A packet opened only through its Search Results node: opening the packet brings
        // its areas into the tree. The marks of the hits on screen are saved on leaving them.
        b.tree.selectedKey = packet;
        OpenNode(ctx, packet);
        areas = areaKeys();
    }
    const auto at = std::find(areas.begin(), areas.end(), shown);
    const std::size_t current =
        at == areas.end() ? 0 : static_cast<std::size_t>(at - areas.begin()) + 1;
    const auto unread = UnreadByArea(ctx);
    for (std::size_t k = 0; k < areas.size(); ++k) {
        const std::string& key = areas[(current + k) % areas.size()];
        if (key == shown) continue;
        const auto it = unread.find(LeadingNumber(NodeKey::Parse(key).area));
        if (it == unread.end() || it->second <= 0) continue;
        b.tree.selectedKey = key;
        OpenNode(ctx, key);
        if (const int row = NextUnreadRow(b.list, -1); row >= 0) {
            Show(ctx, row);
            return true;
        }
    }
    b.statusText = "No unread message left in this packet";
    return false;
}

}  // namespace vm
