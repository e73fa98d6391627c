// The outbox targets' shared steps: list and show every waiting reply, pack the outbox, and
// check that packing kept every file of Out and wrote nothing outside its own places.
#pragma once

#include <map>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "navigation/listings.h"
#include "reading/outbox_editing.h"
#include "reading/rtf_reader.h"
#include "reading/viewer.h"
#include "replies/reply_packet.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"

namespace vm::fuzz {

inline std::map<std::string, std::string> FilesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& name : ListFiles(folder, "*")) files[name] = *ReadWholeFile(folder / name);
    return files;
}

inline std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

inline void PrepareOutboxTree(vm::testing::TestApp& app) {
    Browser& b = app.browser;
    ResetTree(app.ctx.browser.tree);
    b.tree.Add("MyComputer", kBbs, kBbs, NodeKind::Bbs);
    b.tree.Add(kBbs, std::string(kBbs) + ":outbox", "OutBox", NodeKind::Outbox);
    b.tree.selectedKey = std::string(kBbs) + ":outbox";
    b.openPacketMarker = std::string(kBbs) + ".mik";
}

// Lists and shows the waiting replies; with `edit`, saves an edited body into each shown one.
inline void ShowOutbox(vm::testing::TestApp& app, bool edit) {
    AppContext& ctx = app.ctx;
    ListOutbox(ctx);
    auto& list = app.browser.list;
    for (std::size_t i = 0; i < list.Size() && i < 8; ++i) {
        list.selected = static_cast<int>(i);
        ShowListItem(ctx);
        ParseRtf(app.messagePane.rtf);
        ParseRtf(app.info.rtf);
        if (edit && EditMode(ctx.browser)) {
            app.messagePane.plain = "edited\n";
            app.browser.replyModified = true;
            SaveEditedReply(ctx);
        }
    }
}

// Packs Out and checks the promise of the reply packet: once it is written, it holds every
// file of Out, byte for byte; nothing is written outside Out, Data and the download folder.
inline void PackAndCheck(vm::testing::TestApp& app) {
    const auto before = FilesOf(app.root / "Out");
    const auto dataBefore = NamesIn(app.root / "Data");
    const fs::path packet = app.downloads / (std::string(kBbs) + ".new");
    const auto packetBefore = ReadWholeFile(packet);
    const Outcome done = BuildReplyPacket(app.ctx);
    const bool packed = done.done;
    const bool removed = packed && !done.file.empty() && !fs::exists(done.file);
    const bool written = packed && !done.file.empty() && !removed;
    VM_FUZZ_CHECK(NamesIn(app.root) == (std::set<std::string>{"Data", "Out", "Work"}));
    VM_FUZZ_CHECK(NamesIn(app.root / "Data") == dataBefore);
    // Packing changes nothing in Out but the dates of an older Velmorinth's records, put
    // right once.
    auto after = before;
    for (auto& [name, bytes] : after)
        if (EqualsNoCase(name, std::string(kBbs) + ".upl"))
            if (const auto converted = UplWithUtcDates(
                    bytes, [&](long long local) { return app.clock.UtcFromLocal(local); }))
                bytes = *converted;
    VM_FUZZ_CHECK(FilesOf(app.root / "Out") == after);
    for (const auto& name : NamesIn(app.downloads))
        VM_FUZZ_CHECK(EqualsNoCase(name, packet.filename().string()));
    // Reply records or area changes of another BBS left in this outbox stay out of its packet.
    auto expected = after;
    std::erase_if(expected, [](const auto& file) {
        const std::string& name = file.first;
        const auto dot = name.rfind('.');
        if (dot == std::string::npos) return false;
        const std::string ext = name.substr(dot);
        return (EqualsNoCase(ext, ".upl") || EqualsNoCase(ext, ".pdq") ||
                EqualsNoCase(ext, ".olc")) &&
               !EqualsNoCase(name.substr(0, dot), kBbs);
    });
    // Not packed (a reply packet that could not be loaded, a failed write): it is left as it
    // was, byte for byte.
    if (!packed || done.file.empty()) VM_FUZZ_CHECK(ReadWholeFile(packet) == packetBefore);
    if (removed) VM_FUZZ_CHECK(!fs::exists(packet));
    if (!written) return;
    VM_FUZZ_CHECK(packed && !expected.empty());
    const fs::path check = app.temp.Path() / "check";
    fs::create_directories(check);
    EmptyTree(check);
    const ArchiveResult result = ExtractAll(packet, check);
    VM_FUZZ_CHECK(result.ok);
    VM_FUZZ_CHECK(FilesOf(check) == expected);
}

}  // namespace vm::fuzz
