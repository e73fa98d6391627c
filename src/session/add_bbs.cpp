#include "session/add_bbs.h"

#include <string>
#include <system_error>

#include "formats/code_page.h"
#include "formats/qwk_convert.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "reading/outbox_editing.h"
#include "replies/reply_packet.h"
#include "session/session.h"
#include "settings/code_pages.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/qwk_work.h"
#include "store/store.h"

namespace vm {

namespace {

// The folder the chosen packet lies in, ending in "/". Taken from the path itself rather than
// by cutting the length of "<id>.ext" off its end, which names a wrong folder whenever the
// archive is called otherwise than <id>.<three characters>.
std::string DownloadFolderOf(const std::string& chosen) {
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(chosen), ec);
    if (ec) full = fs::path(chosen);
    std::string folder = full.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Registers the BBS of the packet unpacked in TmpWork; its id is empty when it is not a Blue
// Wave packet, and it is done only when the BBS's files were stored.
BbsAdded RegisterBbs(AppContext& ctx, const fs::path& tmpWork, const std::string& chosen) {
    // A QWK packet names its BBS in CONTROL.DAT; a file name is whatever the user gave it.
    std::string qwkId;
    if (HoldsQwkPacket(tmpWork)) {
        qwkId = QwkBbsIdIn(tmpWork);
        if (!IsPlainName(qwkId)) qwkId = BbsIdOfFileName(fs::path(chosen).filename().string());
        if (!IsPlainName(qwkId) ||
            !ReadQwkPacketInto(tmpWork, qwkId, BbsCodePage(ctx.folder.SettingsFile(), qwkId)))
            return {};
    }
    if (!HoldsBlueWavePacket(tmpWork)) return {};
    const auto dats = ListFiles(tmpWork, "*.dat");
    BbsAdded added;
    const std::string id = added.id = qwkId.empty() ? BbsIdOfFileName(dats.front()) : qwkId;
    // A ".dat" with no base name names no BBS.
    if (!IsPlainName(id)) return {};

    std::error_code ec;
    const bool known = fs::exists(ctx.folder.DataFile(id + ".dir"), ec);
    CreateFolder(ctx.folder.Data());
    bool stored = true;
    if (auto inf = FindNoCase(tmpWork, id + ".inf"))
        stored = CopyFileAtomically(*inf, ctx.folder.DataFile(id + ".inf"));
    if (auto facts = FindNoCase(tmpWork, id + ".qwi"))
        stored = CopyFileAtomically(*facts, ctx.folder.DataFile(id + ".qwi")) && stored;
    stored = WriteBbsDescriptor(ctx.folder, id, DownloadFolderOf(chosen)) && stored;
    // The packet is good; the store is not (a full disk, a folder that refuses files).
    if (!stored) {
        ctx.prompts.Message("The BBS " + id + " cannot be added: its files cannot be written in " +
                                ctx.folder.Data().string() + ".",
                            kProgramTitle, Icon::Exclamation);
        return added;
    }
    // A BBS whose every letter came in UTF-8 is read and answered in UTF-8 unless the user
    // chose a page for it.
    if (!known && !qwkId.empty()) {
        const auto facts = ReadWholeFile(ctx.folder.DataFile(id + ".qwi"));
        if (facts && ParseQwkDoorFacts(*facts).value_or(QwkDoorFacts{}).utf8Only)
            SetBbsCodePage(ctx.folder.SettingsFile(), id, "UTF-8");
    }
    added.done = true;
    added.file = ctx.folder.DataFile(id + ".dir");
    added.notice = "BBS " + id + (known ? " registered again." : " added.");
    return added;
}

}  // namespace

BbsAdded AddBbs(AppContext& ctx) {
    Browser& b = ctx.browser;
    auto chosen = ctx.prompts.OpenFile("New BBS - Select a Blue Wave mail packet from the new BBS.",
                                       "All files (*.*)|*.*");
    if (!chosen) return {};

    if (ConfirmSaveModifiedReply(ctx) == EditedReply::Stay) return {};
    SaveMessageStatus(ctx);
    // Out is emptied only once its waiting messages are safe in their reply packet.
    PackAndClearOutbox(ctx);
    if (b.PacketOpen()) StoreStatusInPacket(ctx);

    ctx.browser.Unpacking().Stop();
    EmptyFolder(ctx.folder.Work());
    // The listing on screen described the packet just removed from Work; left in place, the
    // next SaveMessageStatus would rewrite the status file from it alone and store that partial
    // file in the packet, losing the marks of every other area.
    b.list.Clear();

    if (chosen->empty()) return {};

    const std::string folder = DownloadFolderOf(*chosen);
    if (folder.find_first_of("\r\n") != std::string::npos) {
        // The descriptor keeps the folder as one line: cut at the break, it would name
        // another folder, and reply packets would be written there.
        ctx.prompts.Message("The folder \"" + folder +
                                "\" cannot be the download folder of a BBS: its name holds a "
                                "line break. Move the packet into a folder whose name has none "
                                "and add it from there.",
                            kProgramTitle, Icon::Exclamation);
        OpenNode(ctx, kRootKey);
        return {};
    }

    const fs::path tmpWork = ctx.folder.TmpWork();
    CreateFolder(tmpWork);
    EmptyFolder(tmpWork);
    const ArchiveResult unpacked =
        ExtractShowingProgress(ctx.browser, ctx.events, fs::path(*chosen), tmpWork);
    b.statusText.clear();
    BbsAdded added;
    if (unpacked.folderFailed) {
        // A full disk or a scratch folder that refuses files is no fault of the packet.
        ctx.prompts.Message("The packet " + *chosen + " cannot be unpacked into " +
                                tmpWork.string() + " (" + unpacked.error +
                                "), so the BBS cannot be added.",
                            kProgramTitle, Icon::Exclamation);
    } else if ((added = RegisterBbs(ctx, tmpWork, *chosen)).id.empty()) {
        ReportInvalidPacket(ctx.prompts);
    }
    RemoveFolder(tmpWork);

    OpenNode(ctx, kRootKey);
    return added;
}

void RemoveBbs(AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Bbs) return;
    const std::string question = "Attention: do you really want remove the BBS " +
                                 DecodeText(row->text, ctx.codePage) + " ?";
    if (ctx.prompts.AskYesNo(question, "", Icon::None, false) != Answer::Yes) return;
    const std::string id = row->sub.size() > 1 ? row->sub[1] : std::string();
    if (!id.empty()) {
        for (const char* ext : {".dir", ".inf", ".qwi", ".Log", ".abk"}) {
            const fs::path file = ctx.folder.DataFile(id + ext);
            std::error_code ignored;
            if (!file.empty()) fs::remove(file, ignored);
        }
        // A BBS registered later under the same id must not take its reply packets for its own.
        for (const fs::path& copy : ReplyPacketCopies(ctx.folder, id)) {
            std::error_code ignored;
            fs::remove(copy, ignored);
        }
    }
    ResetTree(ctx.browser.tree);
    OpenNode(ctx, kRootKey);
}

}  // namespace vm
