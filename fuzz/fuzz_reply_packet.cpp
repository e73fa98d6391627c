// A reply packet `<id>.new` left in the download folder, brought back into Out as opening its
// BBS does, listed, shown and packed again.
#include "outbox_checks.h"

using namespace vm;
using namespace vm::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = FreshApp();
    const std::string id = kBbs;
    Put(app.root / "Data" / (id + ".dir"), app.DownloadFolder() + "\r\n");
    Put(app.downloads / (id + ".new"), std::string_view(reinterpret_cast<const char*>(data), size));

    PrepareOutboxTree(app);
    app.prompts.fallback = Answer::No;  // keep the reply packet: its messages come back
    OfferReplyPacket(app.ctx, id);
    for (const auto& name : NamesIn(app.root))
        VM_FUZZ_CHECK(name == "Data" || name == "Out" || name == "Work");
    ShowOutbox(app, false);
    PackAndCheck(app);
    return 0;
}
