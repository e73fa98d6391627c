// The outbox as the listing, the viewer and the editor read it: `Out/<id>.upl` with records
// naming any file, the message files, and the BBS's INF copy for the area titles.
#include "outbox_checks.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parts = SplitParts(std::string_view(reinterpret_cast<const char*>(data), size), 6);
    auto& app = FreshApp();
    const std::string id = kBbs;
    Put(app.root / "Data" / (id + ".dir"), app.DownloadFolder() + "\r\n");
    Put(app.root / "Data" / (id + ".inf"), parts[0]);
    Put(app.root / "Out" / (id + ".upl"), parts[1]);
    for (int i = 0; i < 3; ++i)
        Put(app.root / "Out" / ("0000" + std::to_string(i + 1) + ".msg"), parts[2 + i]);
    const std::string& options = parts[5];
    const unsigned char flags = options.empty() ? 0 : static_cast<unsigned char>(options[0]);
    app.window.viewExtended = (flags & 1) == 0;

    PrepareOutboxTree(app);
    app.browser.outbox.owner = id;
    ShowOutbox(app, (flags & 2) != 0);
    PackAndCheck(app);
    return 0;
}
