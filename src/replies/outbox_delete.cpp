#include "replies/outbox_delete.h"

#include <string_view>
#include <system_error>
#include <vector>

#include "formats/codecs.h"
#include "model/bounded_reads.h"
#include "model/keys.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;

void TellForeignNames(AppContext& ctx, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
    ctx.prompts.Message(
        "The outbox holds waiting messages whose record names no message file of "
        "this program (" +
            list + "); they were left untouched.",
        kTitle, Icon::Exclamation);
}

bool RemoveFile(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    return !ec || !fs::exists(file);
}

}  // namespace

bool RewriteUplFile(AppContext& ctx, const std::string& bbsId, const std::string& fileName,
                    const std::optional<UplRecord>& replacement,
                    std::optional<std::size_t> onlyRecord) {
    if (!IsWaitingMessageFileName(fileName)) {
        ctx.prompts.Message("\"" + fileName +
                                "\" is not a message file of the outbox; nothing "
                                "was changed.",
                            kTitle, Icon::Exclamation);
        return false;
    }
    const fs::path upl = ctx.folder.OutFile(bbsId + ".upl");
    const auto bytes = upl.empty() ? std::nullopt : ReadBoundedFile(ctx, upl, kMaxUplBytes);
    if (!bytes || bytes->size() < kUplHeaderSize) {
        ctx.prompts.Message(
            "The outbox's record file " + bbsId + ".upl cannot be read; nothing was changed.",
            kTitle, Icon::Exclamation);
        return false;
    }

    // Records are copied as the bytes they are, so a rewrite changes nothing it does not mean
    // to; the header goes first, unchanged.
    std::string out = bytes->substr(0, kUplHeaderSize);
    std::vector<std::string> leftOut;
    std::vector<std::string> foreign;
    bool found = false;
    const std::size_t count = UplRecordCount(bytes->size());
    out.reserve(kUplHeaderSize + (count + 1) * kUplRecordSize);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view record =
            std::string_view(*bytes).substr(kUplHeaderSize + i * kUplRecordSize, kUplRecordSize);
        const std::string name = FieldText(ParseUplRecord(record).fileName);
        if (!IsWaitingMessageFileName(name)) {
            foreign.push_back(name);
            out.append(record);
        } else if (!EqualsNoCase(name, fileName) ||
                   (replacement && onlyRecord && i != *onlyRecord)) {
            out.append(record);
        } else {
            found = true;
            if (replacement)
                out += ApplyEditedHeader(record, *replacement);
            else
                leftOut.push_back(name);
        }
    }
    if (!found) {
        ctx.prompts.Message(
            "The waiting message " + fileName + " is no longer in the outbox; nothing was changed.",
            kTitle, Icon::Exclamation);
        return false;
    }
    if (!WriteFileAtomically(upl, out)) {
        ctx.prompts.Message(
            "The outbox's record file " + bbsId + ".upl cannot be written; it was left as it was.",
            kTitle, Icon::Exclamation);
        return false;
    }
    // Only once the records no longer name them: a failed rewrite keeps every message whole.
    for (const auto& name : leftOut) RemoveFile(ResolveNoCase(ctx.folder.Out(), name));
    TellForeignNames(ctx, foreign);
    return true;
}

bool DeleteSelectedWaitingMessage(AppContext& ctx) {
    Browser& b = ctx.browser;
    std::vector<OutboxRef> doomed;
    for (const std::size_t index : b.list.SelectedRows()) {
        if (b.list.KindAt(index) != RowKind::Outbox) continue;
        const auto key = b.list.WaitingAt(index);
        if (!key) continue;
        if (!IsWaitingMessageFileName(key->fileName)) {
            TellForeignNames(ctx, {key->fileName});
            return false;
        }
        doomed.push_back(*key);
    }
    if (doomed.empty()) return false;
    // One question for all of them.
    const std::string question =
        doomed.size() == 1 ? std::string("Delete current message?")
                           : "Delete the " + std::to_string(doomed.size()) + " selected messages?";
    if (ctx.prompts.AskYesNo(question, kTitle, Icon::None, false) != Answer::Yes) return false;

    const std::string id = b.CurrentBbsId();
    std::vector<std::string> deletedNames;
    if (doomed.size() == b.list.Size()) {
        // Every waiting message: the message files and the record file go, a waiting change
        // of the subscribed areas stays for the reply packet. The record file goes last: cut
        // short, what is left is a record whose text the reply packet still holds, which is
        // loaded again, never texts without records, which nothing could pack.
        const fs::path upl = ctx.folder.OutFile(id + ".upl");
        for (const auto& name : ListFiles(ctx.folder.Out(), "*.msg"))
            if (IsMessageFileName(name)) RemoveFile(ctx.folder.Out() / name);
        // Another reader's texts go with their records as ours do.
        for (const OutboxRef& key : doomed)
            RemoveFile(ResolveNoCase(ctx.folder.Out(), key.fileName));
        if (!upl.empty() && !RemoveFile(upl)) {
            ctx.prompts.Message("The outbox's record file " + id + ".upl cannot be deleted.",
                                kTitle, Icon::Exclamation);
        } else {
            for (const OutboxRef& key : doomed) deletedNames.push_back(key.fileName);
        }
    } else {
        // One record at a time, each rewrite whole before the next: a stop between them leaves
        // the rest waiting, never a record without its text.
        for (const OutboxRef& key : doomed) {
            if (!RewriteUplFile(ctx, id, key.fileName, std::nullopt)) break;
            deletedNames.push_back(key.fileName);
        }
    }
    for (const std::string& name : deletedNames)
        if (EqualsNoCase(b.shownReplyFile, name)) {
            // The text being edited belongs to a message that is gone: saving it at the guard
            // would bring back a message file without a record.
            b.replyModified = false;
            b.shownReplyFile.clear();
        }
    return true;
}

}  // namespace vm
