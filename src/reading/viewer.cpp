#include "reading/viewer.h"

#include <fstream>
#include <optional>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "reading/rtf_document.h"
#include "replies/outbox_editing.h"
#include "reading/text_lines.h"
#include "store/files.h"

namespace vm {

namespace {

std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string TrimEndBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool IsControlLine(std::string_view line) {
    return line.find('\x01') != std::string_view::npos;
}

// The 13 characters after the line's first ":", the sender's address and serial of a MSGID.
std::optional<std::string> MsgidField(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(colon + 1, 13));
}

// The sender's address in a MSGID field: the word before the serial number. Taking the
// serial along (as "1:234/56.789") would make it a point number and send replies astray.
std::string AddressWord(std::string_view field) {
    std::string trimmed = TrimBlanks(field);
    return trimmed.substr(0, trimmed.find(' '));
}

void ShowProgress(AppContext& ctx, long long done, long long total) {
    if (total <= 0) return;
    if (ctx.browser.SetProgressTenth(static_cast<int>(10 * done / total)))
        ctx.events.ProcessPending();
}

void EndProgress(Browser& b) {
    b.progress = 10;
    b.progressTenth = 10;
}

int InfoHalfPoints(const AppContext& ctx) {
    return HalfPoints(ctx.window.fontInf.size);
}
int MessageHalfPoints(const AppContext& ctx) {
    return HalfPoints(ctx.window.fontMsg.size);
}

void ShowBbs(AppContext& ctx, const Row& row) {
    const std::string& id = row.Cell(2);
    InfHeader header;
    if (!id.empty() && id.find_first_of("/\\") == std::string::npos) {
        auto bytes = ReadFileRange(ctx.folder.DataFile(id + ".inf"), 0, kInfHeaderSize);
        if (bytes) header = ParseInfHeader(*bytes);
    }
    ctx.info.SetRtf(BbsInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx),
                                    FieldText(header.sysopName), FieldText(header.loginName),
                                    FieldText(header.aliasName)));
}

// The title of a message's area: the tree node's text, or for the Personal Messages listing
// the title of the area's record in the INF copy (the last record when none matches).
std::string AreaTitle(const AppContext& ctx, long area) {
    const TreeNode* node = ctx.browser.tree.Selected();
    if (!node) return {};
    if (node->kind != NodeKind::Personal) return TrimEndBlanks(FieldText(node->text));
    std::ifstream in(ctx.folder.DataFile(ctx.browser.CurrentBbsId() + ".inf"), std::ios::binary);
    if (!in || !ReadInfHeader(in)) return {};
    std::string title;
    while (auto record = ReadInfAreaRecord(in)) {
        title = record->title;
        if (AreaNumberValue(record->areaNumber) == area) break;
    }
    return TrimEndBlanks(FieldText(title));
}

struct MessageText {
    std::string body;
    std::string header;  // the MSGID block for Info
};

void TreatMessageLine(AppContext& ctx, MessageText& text, const std::string& line) {
    Browser& b = ctx.browser;
    const bool msgid = line.find("MSGID") != std::string::npos;
    if (!ctx.window.viewExtended) {
        text.body += line;
        text.body += '\n';
        if (!msgid) return;
        if (auto field = MsgidField(line)) {
            b.senderAddress = AddressWord(*field);
            text.header = MsgidHeaderBlock(*field);
        }
        return;
    }
    if (!IsControlLine(line)) {
        AppendMessageLine(text.body, line);
        return;
    }
    if (!msgid || !b.senderAddress.empty()) return;
    if (auto field = MsgidField(line)) {
        std::string address = AddressWord(*field);
        b.senderAddress = address.substr(0, address.find('@'));
        text.header = MsgidHeaderBlock(*field);
    }
}

void ShowMessage(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.secondo = "Loading message...";
    ctx.events.SetBusy(true);
    b.Command("EDIT3").enabled = true;

    const Row* row = b.list.Selected();
    const auto key = ParseMessageKey(row->key);
    MessageText text;
    b.senderAddress.clear();
    if (key) {
        const long length = key->textLength;
        std::ifstream in;
        if (auto dat = FindNoCase(ctx.folder.Work(), b.CurrentBbsId() + ".dat")) {
            in.open(*dat, std::ios::binary);
            // The stored offset counts from 1; 0 stands for the first byte as well.
            if (key->textOffset > 0) in.seekg(key->textOffset - 1);
        }
        long long counted = 0;
        std::string line;
        while (in && counted < length) {
            ShowProgress(ctx, counted, length);
            if (!ReadTextLine(in, line)) break;
            counted += line.size() == 61 ? 62 : static_cast<long long>(line.size()) + 2;
            TreatMessageLine(ctx, text, line);
        }
        EndProgress(b);
    }

    const std::string title = AreaTitle(ctx, key ? LeadingNumber(key->area) : 0);
    if (ctx.window.viewExtended)
        ctx.messaggio.SetRtf(
            MessageDocument(ctx.window.fontMsg.name, MessageHalfPoints(ctx), text.body));
    else
        ctx.messaggio.SetPlainText(text.body);
    ctx.info.SetRtf(MessageInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx), text.header,
                                        key ? key->date : "", title));

    if (Row* shown = b.list.Selected(); shown && shown->kind == RowKind::UnreadMessage) {
        shown->kind = RowKind::ReadMessage;
        ++b.list.revision;
    }
}

std::string DestinationAddress(const OutboxKey& key) {
    if (key.net == 0) return {};
    return std::to_string(key.zone) + ":" + std::to_string(key.net) + "/" +
           std::to_string(key.node) + "." + std::to_string(key.point);
}

void ShowReply(AppContext& ctx) {
    Browser& b = ctx.browser;
    ctx.events.SetBusy(true);
    const Row row = *b.list.Selected();
    const auto key = ParseOutboxKey(row.key);
    // The name comes from the upload records and becomes the file that editing writes, so only
    // a message file name inside Out is taken.
    if (!key || !IsWaitingMessageFileName(key->fileName)) return;
    b.curMsg = key->fileName;
    b.Command("EDIT3").enabled = true;

    const fs::path file = ResolveNoCase(ctx.folder.Out(), key->fileName);
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const long long total = ec ? 0 : static_cast<long long>(size);
    std::ifstream in(file, std::ios::binary);
    std::string body;
    std::string line;
    long long counted = 0;
    while (in) {
        ShowProgress(ctx, counted, total);
        if (!ReadTextLine(in, line)) break;
        counted += static_cast<long long>(line.size());
        if (!ctx.window.viewExtended) {
            body += line;
            body += '\n';
        } else if (!IsControlLine(line)) {
            AppendReplyLine(body, line);
        }
    }

    if (ctx.window.viewExtended)
        ctx.messaggio.SetRtf(ReplyDocument(ctx.window.fontMsg.name, MessageHalfPoints(ctx), body));
    else
        ctx.messaggio.SetPlainText(body);
    // The writer stores the local time plus five hours.
    const std::string date = ctx.clock.GeneralDateTime(key->date - 18000);
    ctx.info.SetRtf(ReplyInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx),
                                      DestinationAddress(*key), date, FieldText(row.Cell(1))));
    EndProgress(b);
    ToggleBodyEditing(ctx);
}

void Finish(AppContext& ctx) {
    Browser& b = ctx.browser;
    if (auto blank = b.senderAddress.find(' '); blank != std::string::npos)
        b.senderAddress[blank] = '.';
    b.secondo.clear();
    ctx.events.EnableBrowser(true);
    ctx.events.SetBusy(false);
    b.itemShown = true;
}

}  // namespace

void ShowListItem(AppContext& ctx) {
    ConfirmSaveModifiedReply(ctx);
    if (EditMode(ctx)) ToggleBodyEditing(ctx);
    UpdateRowCommandState(ctx);
    ctx.messaggio.SetReadOnly(true);
    ctx.events.EnableBrowser(false);

    if (const Row* row = ctx.browser.list.Selected()) {
        switch (row->kind) {
            case RowKind::Bbs:
                ShowBbs(ctx, *row);
                break;
            case RowKind::UnreadMessage:
            case RowKind::ReadMessage:
            case RowKind::RepliedMessage:
            case RowKind::ForwardedMessage:
                ShowMessage(ctx);
                break;
            case RowKind::Outbox:
                ShowReply(ctx);
                break;
            case RowKind::AddressBook:
                ctx.messaggio.SetPlainText(row->Cell(2));
                break;
            default:
                break;
        }
    }
    Finish(ctx);
}

}  // namespace vm
