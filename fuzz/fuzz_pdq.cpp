// The area configuration: the BBS's INF copy and a pending `Out/<id>.pdq`, listed, toggled,
// saved and listed again.
#include "formats/pdq.h"
#include "fuzz_support.h"
#include "replies/area_config.h"
#include "session/session.h"
#include "store/files.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
    auto& app = FreshApp();
    AppContext& ctx = app.ctx;
    const std::string id = kBbs;
    Put(app.root / "Data" / (id + ".dir"), app.DownloadFolder() + "\r\n");
    Put(app.root / "Data" / (id + ".inf"), parts[0]);
    // An empty part leaves no file at all, so the listing also runs with no pending configuration.
    if (!parts[1].empty()) Put(app.root / "Out" / (id + ".pdq"), parts[1]);
    ParsePdqHeader(parts[1]);
    ReadPdqFlags(parts[1]);

    Browser& b = app.browser;
    ResetTree(ctx.browser.tree);
    b.tree.Add("MyComputer", id, id, NodeKind::Bbs);
    const std::string key = id + ":ini";
    b.tree.Add(id, key, "Area Configuration", NodeKind::AreaConfig);
    b.tree.selectedKey = key;
    b.openPacketMarker = id + ".mik";

    ListAreaConfiguration(ctx, key);
    bool toggled = false;
    // Each byte toggles one row: with 5 rows, byte 13 toggles row 3, and a second 13 toggles it
    // again. The empty check must come first, or the modulo would divide by zero.
    for (unsigned char c : parts[2]) {
        if (b.list.Empty()) break;
        toggled = true;
        b.list.selected = static_cast<int>(c % b.list.Size());
        ToggleAreaSubscription(ctx.browser);
    }
    SaveAreaConfiguration(ctx);
    const auto pdq = ReadWholeFile(app.root / "Out" / (id + ".pdq"));
    // Set by any toggle, even when a later one undoes it, so the file and its area-changes flag
    // are demanded then too. With no toggle nothing is asked of the file.
    if (toggled) {
        VM_FUZZ_CHECK(pdq.has_value());
        VM_FUZZ_CHECK(pdq->size() >= kPdqHeaderSize);
        VM_FUZZ_CHECK((ReadPdqFlags(*pdq) & kPdqAreaChanges) != 0);
    }
    // Listed from what the save left on disk, so the program's own output goes through the reader
    // as well.
    ListAreaConfiguration(ctx, key);
    return 0;
}
