// The packet as the listings and the viewer read it: `.inf`, `.mix`, `.fti`, `.dat`, the status
// file and `newfiles.bw` unpacked in Work, with offsets and lengths pointing anywhere.
#include <string>

#include "formats/status_file.h"
#include "fuzz_support.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "reading/message_status.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "session/session.h"

using namespace vm;
using namespace vm::fuzz;

namespace {

// A cap on rows shown, not on the index reached: ShowRows scales it by its step, so with step 8 it
// shows rows 0, 8 and so on up to 88, still twelve.
constexpr std::size_t kRowsShown = 12;

void ShowRows(AppContext& ctx, std::size_t step) {
    auto& list = ctx.browser.list;
    for (std::size_t i = 0; i < list.Size() && i < kRowsShown * step; i += step) {
        list.selected = static_cast<int>(i);
        ShowListItem(ctx);
        // The parsed document is dropped: the reader only has to get through whatever the viewer
        // laid out, in both panes.
        ParseRtf(static_cast<vm::testing::FakeTextPane&>(ctx.messagePane).rtf);
        ParseRtf(static_cast<vm::testing::FakeTextPane&>(ctx.info).rtf);
    }
}

void CheckMessageRefs(const ContentsList& list) {
    for (const Row& row : list.Rows()) {
        if (!IsMessage(row)) continue;
        VM_FUZZ_CHECK(MessageOf(row).has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 7);
    auto& app = FreshApp();
    AppContext& ctx = app.ctx;
    const std::string id = kBbs;
    Put(app.root / "Data" / (id + ".dir"), app.DownloadFolder() + "\r\n");
    Put(app.root / "Data" / (id + ".inf"), parts[0]);
    Put(app.root / "Work" / (id + ".INF"), parts[0]);
    Put(app.root / "Work" / (id + ".MIX"), parts[1]);
    Put(app.root / "Work" / (id + ".FTI"), parts[2]);
    Put(app.root / "Work" / (id + ".DAT"), parts[3]);
    Put(app.root / "Work" / (id + ".Exp"), parts[4]);
    Put(app.root / "Work" / "NEWFILES.BW", parts[5]);
    const std::string& options = parts[6];
    // One byte steers the run: bit 0 turns the extended view off, bits 1-2 pick the sorting
    // column, bits 3-5 the row step (1 to 8), bits 6-7 the mark. 0x4B gives extended view off,
    // column 1, step 2 and mark '1'.
    const unsigned char flags = options.empty() ? 0 : static_cast<unsigned char>(options[0]);
    app.window.viewExtended = (flags & 1) == 0;
    app.settings.SortingColumn = (flags >> 1) & 3;
    const std::size_t step = 1 + ((flags >> 3) & 7);

    // The tree is built by hand and the packet marked as open, since no BBS is added and no packet
    // unpacked here; the files put in Work stand in for that.
    Browser& b = app.browser;
    ResetTree(ctx.browser.tree);
    b.tree.Add("MyComputer", id, id, NodeKind::Bbs);
    b.tree.Add(id, kPacket, kPacket, NodeKind::Packet);
    b.tree.selectedKey = kPacket;
    b.openPacketMarker = kPacket;

    const PacketSums sums = ListPacketAreas(ctx, kPacket);
    VM_FUZZ_CHECK(sums.total >= 0 && sums.personal >= 0 && sums.personal <= sums.total);

    std::vector<std::string> areas;
    // Keys are copied, not node pointers, so the loop below does not depend on nodes staying in
    // place while areas are listed.
    for (const TreeNode* node : b.tree.Children(kPacket))
        if (node->kind == NodeKind::Area && areas.size() < 6) areas.push_back(node->key);

    for (const std::string& key : areas) {
        b.tree.selectedKey = key;
        const int unread = ListAreaMessages(ctx, key);
        VM_FUZZ_CHECK(unread >= 0 && static_cast<std::size_t>(unread) <= b.list.Size());
        CheckMessageRefs(b.list);
        ShowRows(ctx, step);
        if (!b.list.Empty()) {
            b.list.selected = 0;
            // The flags byte is unsigned, so the shift leaves 0 to 3 and the code stays within '0'
            // to '3'.
            MarkSelectedMessage(ctx.browser, static_cast<MarkCode>('0' + (flags >> 6)));
        }
        // Saved before the next pass lists another area into the same list, which holds the mark
        // just made.
        SaveMessageStatus(ctx);
    }

    const std::string personal = std::string(kPacket) + ":Personal";
    b.tree.selectedKey = personal;
    ListPersonalMessages(ctx, personal);
    CheckMessageRefs(b.list);
    ShowRows(ctx, step);
    SaveMessageStatus(ctx);

    b.tree.selectedKey = std::string(kPacket) + ":Files";
    ShowNewFiles(ctx);
    ParseRtf(app.messagePane.rtf);
    return 0;
}
