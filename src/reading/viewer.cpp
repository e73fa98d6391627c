#include "reading/viewer.h"

#include <fstream>
#include <utility>

#include "formats/bbs_screen.h"
#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/bounded_reads.h"
#include "model/command_surface.h"
#include "model/keys.h"
#include "model/repaint_pacer.h"
#include "reading/message_text.h"
#include "reading/outbox_editing.h"
#include "reading/rtf_document.h"
#include "store/files.h"

namespace vm {

namespace {

void ShowProgress(AppContext& ctx, long long done, long long total) {
    // An empty text has no share to show, and the division below would fail on zero.
    if (total <= 0) return;
    // The share is counted in whole tenths: 450 of 1000 gives 4. Pending events run only when the
    // browser reports true for the new value, not once per line.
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
    // The id becomes part of a file name, so one with a path separator is not looked up. The
    // header then keeps its defaults and the pane is still drawn, as it is when the file cannot be
    // read.
    if (!id.empty() && id.find_first_of("/\\") == std::string::npos) {
        auto bytes = ReadFileRange(ctx.folder.DataFile(id + ".inf"), 0, kInfHeaderSize);
        if (bytes) header = ParseInfHeader(*bytes);
    }
    ctx.info.SetCodePage(ctx.codePage);
    ctx.info.SetRtf(BbsInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx),
                                    FieldText(header.sysopName), FieldText(header.loginName),
                                    FieldText(header.aliasName)));
}

void ShowMessage(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.statusText = "Loading message...";
    ctx.events.SetBusy(true);
    b.commandFacts.textShown = true;

    const std::optional<Row> row = b.list.Selected();
    const auto key = MessageOf(*row);
    b.senderAddress.clear();
    std::string body;
    std::string header;
    std::string shownAddress;  // the sender's, as the From block names it
    std::optional<BbsScreen> art;
    const char* page = ctx.codePage;
    // A text of megabytes takes several steps, each short of what a frozen window shows:
    // the window repaints between them.
    RepaintPacer pacer(ctx.events);
    if (key) {
        const MessageText text = ReadMessageText(ctx, *key);
        pacer.Pump();
        page = text.codePage;
        // The thread commands act only where the message names an original, or can be named.
        const ThreadIds ids = ThreadIdsOf(text.lines);
        b.commandFacts.namesOriginal = !ids.reply.empty();
        b.commandFacts.hasMessageId = !ids.msgid.empty();
        if (auto address = SenderAddressOf(text.lines)) {
            b.senderAddress = address->substr(0, address->find('@'));
            header = MsgidHeaderBlock(*address);
            shownAddress = *address;
        } else if (auto origin = OriginAddressOf(key->senderZone, key->senderNet, key->senderNode,
                                                 text.lines)) {
            b.senderAddress = *origin;
            header = MsgidHeaderBlock(*origin);
            shownAddress = *origin;
        }
        const bool utf8 = IsUtf8(page);
        // A text in the BBS's colours is drawn as the BBS drew it, in the extended view.
        if (ctx.window.viewExtended && ctx.window.showBbsColours)
            art = DrawnScreen(text.lines, ctx.window.colourFamilies);
        long long counted = 0;
        for (const std::string& line : text.lines) {
            if (key->textLength > 0)
                pacer.Step(b.SetProgressTenth(static_cast<int>(10 * counted / key->textLength)));
            counted += static_cast<long long>(line.size()) + 1;
            if (!ctx.window.viewExtended) {
                body += line;
                body += '\n';
            } else if (!IsControlLine(line)) {
                AppendMessageLine(body, line, utf8);
            }
        }
        EndProgress(b);
        // Reading and splitting a long text came before; the pane's document comes next.
        pacer.Step(false);
    }

    const std::string title = AreaTitle(ctx.browser, ctx.folder, key ? key->area : 0);
    ctx.messagePane.SetCodePage(page);
    if (art)
        ctx.messagePane.SetScreen(art->Rows());
    else if (ctx.window.viewExtended) {
        const std::string document =
            MessageDocument(ctx.window.fontMsg.name, MessageHalfPoints(ctx), body);
        pacer.Step(false);
        ctx.messagePane.SetRtf(document);
    } else
        ctx.messagePane.SetPlainText(body);
    ctx.info.SetCodePage(ctx.codePage);
    // The header's own fields, as the row shows them (the listings widen them to the long
    // fields a packet may carry): From, To and Subj stand in the last three text columns.
    const int subject = b.list.ColumnOf(ColumnRole::Subject);
    const auto cell = [&](int column) {
        return subject >= 2 && row ? TrimTrailingBlanks(FieldText(row->Cell(column)))
                                   : std::string();
    };
    const std::string from = cell(subject - 2), to = cell(subject - 1), subj = cell(subject);
    const std::string flags = key ? FtiFlagsText(key->attributes) : std::string();
    ctx.info.SetRtf(MessageInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx), header,
                                        key ? key->date : "", title,
                                        {from, shownAddress, to, subj, flags}));

    if (const std::optional<Row> shown = std::as_const(b.list).Selected();
        shown && IsUnread(*shown))
        b.list.SetMark(static_cast<std::size_t>(b.list.selected), MarkCode::Read);
}

std::string DestinationAddress(const OutboxRef& key) {
    if (key.net == 0) return {};
    return std::to_string(key.zone) + ":" + std::to_string(key.net) + "/" +
           std::to_string(key.node) + "." + std::to_string(key.point);
}

void ShowReply(AppContext& ctx) {
    Browser& b = ctx.browser;
    ctx.events.SetBusy(true);
    const Row row = *b.list.Selected();
    const auto key = WaitingOf(row);
    // The name comes from the upload records and becomes the file that editing writes, so only
    // a message file name inside Out is taken.
    if (!key || !IsWaitingMessageFileName(key->fileName)) return;
    b.shownReplyFile = key->fileName;
    b.commandFacts.textShown = true;
    // A waiting reply leads to the message it answers, where the packet holds it.
    {
        const long number = LeadingNumber(TrimLeadingBlanks(key->recordNumber));
        const fs::path upl = ctx.folder.OutFile(b.CurrentBbsId() + ".upl");
        const auto records =
            ReadUplRecords(upl.empty() ? "" : ReadBoundedFile(ctx, upl, kMaxUplBytes).value_or(""));
        const bool reply =
            number >= 1 && static_cast<std::size_t>(number) <= records.size() &&
            (records[static_cast<std::size_t>(number - 1)].messageAttributes & kIsReplyFlag) != 0;
        b.commandFacts.namesOriginal = reply && b.PacketOpen();
    }

    const fs::path file = ResolveNoCase(ctx.folder.Out(), key->fileName);
    const MessageText text = ReadMessageFile(ctx, file).value_or(MessageText{{}, ctx.codePage});
    const bool utf8 = IsUtf8(text.codePage);
    long long total = 0;
    for (const std::string& line : text.lines) total += static_cast<long long>(line.size());
    std::string body;
    long long counted = 0;
    for (const std::string& line : text.lines) {
        ShowProgress(ctx, counted, total);
        counted += static_cast<long long>(line.size());
        if (!ctx.window.viewExtended) {
            body += line;
            body += '\n';
        } else if (!IsControlLine(line)) {
            AppendReplyLine(body, line, utf8);
        }
    }

    ctx.messagePane.SetCodePage(text.codePage);
    if (ctx.window.viewExtended)
        ctx.messagePane.SetRtf(
            ReplyDocument(ctx.window.fontMsg.name, MessageHalfPoints(ctx), body));
    else
        ctx.messagePane.SetPlainText(body);
    // Stored in UTC, shown in the user's time.
    const std::string date = ctx.clock.GeneralDateTime(ctx.clock.LocalFromUtc(key->date));
    ctx.info.SetCodePage(ctx.codePage);
    ctx.info.SetRtf(ReplyInfoDocument(ctx.window.fontInf.name, InfoHalfPoints(ctx),
                                      DestinationAddress(*key), date, FieldText(row.Cell(1))));
    EndProgress(b);
    ToggleBodyEditing(ctx);
}

// Undoes the lock and the busy state for every kind of row, including those whose function
// returned early.
void Finish(AppContext& ctx) {
    Browser& b = ctx.browser;
    b.statusText.clear();
    ctx.events.EnableBrowser(true);
    ctx.events.SetBusy(false);
    b.itemShown = true;
}

}  // namespace

// The title of a message's area: the tree node's text, or for a listing of many areas
// (Personal Messages, Search Results) the title of the area's record in the INF copy (the last
// record when none matches).
std::string AreaTitle(const Browser& browser, const ProgramFolder& folder, long area) {
    const TreeNode* node = browser.tree.Selected();
    if (!node) return {};
    if (!ListsManyAreas(node->kind)) return TrimTrailingBlanks(FieldText(node->text));
    std::ifstream in(folder.DataFile(browser.CurrentBbsId() + ".inf"), std::ios::binary);
    if (!in) return {};
    return TrimTrailingBlanks(FieldText(InfAreaTitle(in, area)));
}

void ShowListItem(AppContext& ctx) {
    if (ConfirmSaveModifiedReply(ctx) == EditedReply::Stay) return;
    if (EditMode(ctx.browser)) ToggleBodyEditing(ctx);
    NoteRowShown(ctx.browser);
    ctx.messagePane.SetReadOnly(true);
    ctx.events.EnableBrowser(false);

    if (const std::optional<Row> row = ctx.browser.list.Selected()) {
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
            case RowKind::Bulletin:
                ShowBulletin(ctx, *row);
                break;
            case RowKind::AddressBook:
                ctx.messagePane.SetCodePage(ctx.codePage);
                ctx.messagePane.SetPlainText(row->Cell(2));
                break;
            default:
                break;
        }
    }
    Finish(ctx);
}

// A text the door sent for the reader to show (the new-files list, a bulletin), in the message
// pane: drawn as the BBS drew it when it holds colour codes and the colours are on, otherwise
// line by line. CR LF, a lone LF or a lone CR end a line, as a text reader takes them; the
// last line needs no end.
void ShowDoorText(AppContext& ctx, std::string_view text) {
    ctx.messagePane.SetCodePage(ctx.codePage);
    if (ctx.window.showBbsColours && ctx.window.viewExtended) {
        const ColourCodes codes = Allowed(UsedColourCodes(text), ctx.window.colourFamilies);
        if (codes.Any()) {
            BbsScreen screen(codes);
            screen.Feed(text);
            ctx.messagePane.SetScreen(screen.Rows());
            return;
        }
    }
    std::string rtf =
        "{\\rtf1\\ansi\\deff0\\deftab720 {\\fonttbl{\\f0\\fswiss Courier;}} "
        "{\\colortbl\\red0\\green0\\blue0;} \\deflang1040\\pard\\plain\\f2\\fs19 ";
    rtf.reserve(rtf.size() + text.size() + text.size() / 8);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        rtf += EscapeRtf(rest.substr(0, end));
        rtf += " \\par ";
        if (end == std::string_view::npos) break;
        const std::size_t skip = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        rest.remove_prefix(end + skip);
    }
    ctx.messagePane.SetRtf(rtf);
}

void ShowBulletin(AppContext& ctx, const Row& row) {
    const auto file = FindNoCase(ctx.folder.Work(), row.text);
    if (!file || !IsPlainName(row.text)) return;
    const BoundedFile read = ReadFileUpTo(*file, kMaxTextFileBytes);
    if (read.refusedSize > 0) {
        TellRefusedFile(ctx.prompts, *file, read.refusedSize, kMaxTextFileBytes);
        return;
    }
    if (read.bytes) ShowDoorText(ctx, *read.bytes);
}

}  // namespace vm
