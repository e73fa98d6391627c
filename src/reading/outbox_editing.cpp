#include "reading/outbox_editing.h"

#include "formats/reply_records.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "reading/message_text.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;

// The extended view hides a message's control lines (its CHRS line among them), so a text
// edited there has none: the file's own go back in front of it.
std::string KeepControlLines(const fs::path& file, std::string text) {
    for (const std::string& line : SplitLines(text))
        if (IsControlLine(line)) return text;
    std::string kept;
    for (const std::string& line : SplitLines(ReadWholeFile(file).value_or("")))
        if (IsControlLine(line)) kept += line + "\r\n";
    return kept + text;
}

bool SaveInto(AppContext& ctx, const std::string& fileName) {
    if (!IsWaitingMessageFileName(fileName)) return false;
    const fs::path file = ResolveNoCase(ctx.folder.Out(), fileName);
    WarnUnwritable(ctx, ctx.messagePane.UnwritableCharacters());
    bool ok =
        WriteFileAtomically(file, KeepControlLines(file, MessageFileText(ctx.messagePane.PlainText())));
    if (!ok)
        ctx.prompts.Message("The message " + fileName + " cannot be saved in the outbox.", kTitle,
                            Icon::Exclamation);
    return ok;
}

}  // namespace

void WarnUnwritable(AppContext& ctx, const std::string& unwritable) {
    if (unwritable.empty()) return;
    ctx.prompts.Message("The characters \"" + unwritable + "\" have no place in the code page " +
                            ctx.codePage +
                            " of this BBS: the message is written with the closest letters or "
                            "\"?\" in their place.",
                        kTitle, Icon::Exclamation);
}


std::string MessageFileText(const std::string& plainText) {
    std::string out;
    out.reserve(plainText.size() + plainText.size() / 40 + 2);
    for (std::string line : SplitLines(plainText)) {
        // The pane shows every quoted line and tagline of a waiting message with one blank
        // after it; without this cut each save would lengthen those lines by one more blank.
        while (line.size() >= 2 && line.compare(line.size() - 2, 2, "  ") == 0) line.pop_back();
        out += line;
        out += "\r\n";
    }
    return out;
}

bool EditMode(const AppContext& ctx) {
    auto it = ctx.browser.commands.find(kEditBodyCommand);
    return it != ctx.browser.commands.end() && it->second.checked;
}

void EnterEditMode(AppContext& ctx) {
    ctx.browser.Command(kEditBodyCommand).checked = true;
    ctx.messagePane.SetReadOnly(false);
    SetEditModeCommandState(ctx, true);
    ctx.browser.replyModified = false;
}

void LeaveEditMode(AppContext& ctx) {
    ctx.browser.Command(kEditBodyCommand).checked = false;
    ctx.messagePane.SetReadOnly(true);
    SetEditModeCommandState(ctx, false);
}

void ToggleBodyEditing(AppContext& ctx) {
    const Row* row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) {
        // Nothing chosen to edit: a mode still on is left, so the pane is never writable
        // without a waiting message behind it.
        if (EditMode(ctx)) LeaveEditMode(ctx);
        return;
    }
    if (EditMode(ctx))
        LeaveEditMode(ctx);
    else
        EnterEditMode(ctx);
}

bool ConfirmSaveModifiedReply(AppContext& ctx) {
    bool yes = false;
    if (ctx.browser.replyModified && EditMode(ctx)) {
        Answer a =
            ctx.prompts.AskYesNo("Reply modified. Do you want save it?", kTitle, Icon::None, false);
        // Unanswered (the program is being ended): the edit is kept, as at any close.
        if (a == Answer::Yes || a == Answer::Cancel) {
            SaveInto(ctx, ctx.browser.curMsg);
            yes = true;
        }
    }
    ctx.browser.replyModified = false;
    return yes;
}

bool SaveEditedReply(AppContext& ctx) {
    const Row* row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) return false;
    auto key = ParseOutboxKey(row->key);
    if (!key) return false;
    if (!SaveInto(ctx, key->fileName)) return false;
    ctx.browser.replyModified = false;
    return true;
}

}  // namespace vm
