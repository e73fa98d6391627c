#include "replies/reply_packet.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "formats/codecs.h"
#include "navigation/area_config.h"
#include "navigation/packets.h"
#include "reading/message_status.h"
#include "replies/outbox_editing.h"
#include "store/archive.h"
#include "store/files.h"
#include "store/store.h"

namespace vm {

namespace {

const char* const kTitle = "Velmorinth";

std::string IdOf(const std::string& fileName) {
    return fileName.substr(0, fileName.find('.'));
}

// A record or area-change file of another BBS than `id`.
bool OtherBbsFile(const fs::path& file, const std::string& id) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = name.substr(dot);
    return (EqualsNoCase(ext, ".upl") || EqualsNoCase(ext, ".pdq")) &&
           !EqualsNoCase(name.substr(0, dot), id);
}

std::vector<fs::path> OutboxFiles(const AppContext& ctx) {
    std::vector<fs::path> files;
    for (const auto& name : ListFiles(ctx.folder.Out(), "*.*"))
        files.push_back(ctx.folder.Out() / name);
    return files;
}

NodeKind SelectedKind(const AppContext& ctx) {
    const TreeNode* node = ctx.browser.tree.Selected();
    return node ? node->kind : NodeKind::Computer;
}

void ClearOutbox(AppContext& ctx) {
    EmptyFolder(ctx.folder.Out());
    ctx.browser.outboxOwner.clear();
}

// Extracts a reply packet into `Out` with the progress of every extraction. An unreadable
// reply packet is reported and left where it is.
bool LoadReplyPacket(AppContext& ctx, const fs::path& replyPacket) {
    ArchiveResult result = ExtractShowingProgress(ctx, replyPacket, ctx.folder.Out());
    ctx.events.ProcessPending();
    ctx.browser.progress = 0;
    ctx.browser.secondo.clear();
    if (!result.ok) {
        ctx.prompts.Message("The reply packet " + replyPacket.string() + " cannot be read (" +
                                result.error + "). It is left in the download folder as it is.",
                            kTitle, Icon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace

std::string OutboxOwner(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (!b.outboxOwner.empty()) return b.outboxOwner;
    for (const char* pattern : {"*.upl", "*.pdq"}) {
        auto names = ListFiles(ctx.folder.Out(), pattern);
        if (!names.empty()) return b.outboxOwner = IdOf(names.front());
    }
    return {};
}

bool OutboxIsFree(AppContext& ctx, const std::string& bbsId) {
    const std::string owner = OutboxOwner(ctx);
    if (owner.empty() || EqualsNoCase(owner, bbsId)) return true;
    if (OutboxFiles(ctx).empty()) {
        ctx.browser.outboxOwner = bbsId;
        return true;
    }
    ctx.prompts.Message("The outbox still holds the waiting messages of the BBS " + owner +
                            ", which could not be saved into its reply packet. Nothing can be "
                            "written for another BBS until they are: make the download folder "
                            "of " +
                            owner + " writable, then open a folder of this BBS again.",
                        kTitle, Icon::Exclamation);
    return false;
}

bool BuildReplyPacket(AppContext& ctx) {
    Browser& b = ctx.browser;
    const std::string& marker = b.openPacketMarker;
    if (marker.find('.') == std::string::npos && b.outboxOwner.empty() && OutboxFiles(ctx).empty())
        return true;
    // The area configuration belongs to the BBS shown; it is written into its outbox first.
    SaveAreaConfiguration(ctx);

    std::string id = OutboxOwner(ctx);
    std::vector<fs::path> files = OutboxFiles(ctx);
    if (id.empty()) {
        // Out holds no outbox: it was packed and cleared, or nothing was ever loaded. Such an
        // empty folder says nothing about the reply packet on disk, which stays.
        if (files.empty()) return true;
        id = IdOf(marker);
        if (id.empty() || marker == "CurPacket") return true;
        b.outboxOwner = id;
    }
    // A file another BBS left in this outbox would reach the wrong door.
    const bool onlyStrays =
        !files.empty() &&
        std::all_of(files.begin(), files.end(), [&](const fs::path& f) { return OtherBbsFile(f, id); });
    std::erase_if(files, [&](const fs::path& file) { return OtherBbsFile(file, id); });
    // Nothing of this BBS's own is waiting, but the folder is not empty either: this is not
    // the user deleting the last message, so the reply packet on disk stays as it is.
    if (onlyStrays) return true;
    std::string folder = ReadBbsFolder(ctx.folder, id);
    if (folder.empty()) {
        ctx.prompts.Message("The download folder of the BBS " + id +
                                " is not known, so its reply packet cannot be written. "
                                "The waiting messages stay in the outbox.",
                            kTitle, Icon::Exclamation);
        return false;
    }
    fs::path replyPacket = fs::path(folder + id + ".new");
    if (files.empty()) {
        // The user deleted the last waiting message: the BBS must not receive it any more.
        std::error_code ec;
        fs::remove(replyPacket, ec);
        if (ec && fs::exists(replyPacket)) {
            ctx.prompts.Message("The reply packet " + replyPacket.string() +
                                    " cannot be deleted: " + ec.message() + ".",
                                kTitle, Icon::Exclamation);
            return false;
        }
        return true;
    }
    ArchiveResult result = WriteArchive(replyPacket, files);
    ctx.events.ProcessPending();
    if (!result.ok) {
        ctx.prompts.Message("The reply packet " + replyPacket.string() + " cannot be written (" +
                                result.error +
                                "). The waiting messages stay in the outbox and the earlier "
                                "reply packet is unchanged.",
                            kTitle, Icon::Exclamation);
        return false;
    }
    return true;
}

bool PackAndClearOutbox(AppContext& ctx) {
    if (!BuildReplyPacket(ctx)) return false;
    ClearOutbox(ctx);
    return true;
}

void SwitchOutboxToBbs(AppContext& ctx, const std::string& newBbsId) {
    Browser& b = ctx.browser;
    NodeKind kind = SelectedKind(ctx);
    bool rootOrBbs = kind == NodeKind::Computer || kind == NodeKind::Bbs;
    if (b.openPacketMarker == "CurPacket" && OutboxOwner(ctx).empty()) return;

    if (!rootOrBbs) {
        std::string current = OutboxOwner(ctx);
        if (current.empty()) current = IdOf(b.openPacketMarker);
        if (EqualsNoCase(newBbsId, current)) return;
        // The user turned to another BBS: its outbox replaces the one being left, which must
        // first be safe in its own reply packet.
        if (PackAndClearOutbox(ctx)) {
            CreateFolder(ctx.folder.Out());
            std::string folder = ReadBbsFolder(ctx.folder, newBbsId);
            b.outboxOwner = newBbsId;
            if (auto packet = FindNoCase(fs::path(folder), newBbsId + ".new");
                !folder.empty() && packet && !LoadReplyPacket(ctx, *packet))
                b.outboxOwner.clear();
        }
        b.openPacketMarker = newBbsId + ".mik";
        return;
    }
    if (!OutboxFiles(ctx).empty() || !b.outboxOwner.empty()) PackAndClearOutbox(ctx);
}

void OfferReplyPacket(AppContext& ctx, const std::string& bbsId) {
    Browser& b = ctx.browser;
    CreateFolder(ctx.folder.Out());
    if (!OutboxFiles(ctx).empty()) {
        // Out still holds waiting messages that could not be packed (they were reported then),
        // or messages left by an earlier run. They are newer than any reply packet on disk.
        if (OutboxOwner(ctx) == bbsId) return;
        if (!PackAndClearOutbox(ctx)) return;
    }
    b.outboxOwner = bbsId;
    std::string folder = ReadBbsFolder(ctx.folder, bbsId);
    if (folder.empty()) return;
    auto packet = FindNoCase(fs::path(folder), bbsId + ".new");
    if (!packet) return;
    Answer a =
        ctx.prompts.AskYesNo("Reply Packet found. Do you want delete it and create a new one?",
                             kTitle, Icon::Question, true);
    if (a == Answer::Yes) {
        std::error_code ec;
        fs::remove(*packet, ec);
        return;
    }
    if (!LoadReplyPacket(ctx, *packet)) {
        EmptyFolder(ctx.folder.Out());
        b.outboxOwner.clear();
    }
}

void CloseBrowser(AppContext& ctx) {
    Browser& b = ctx.browser;
    ConfirmSaveModifiedReply(ctx);
    b.replyModified = false;
    SaveMessageStatus(ctx);
    bool packed = BuildReplyPacket(ctx);
    if (b.PacketOpen()) StoreStatusInPacket(ctx);
    if (packed) ClearOutbox(ctx);
    EmptyFolder(ctx.folder.Work());
}

}  // namespace vm
