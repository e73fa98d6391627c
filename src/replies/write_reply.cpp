#include "replies/write_reply.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/bounded_reads.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "personal/signatures.h"
#include "reading/message_status.h"
#include "reading/message_text.h"
#include "reading/outbox_editing.h"
#include "reading/viewer.h"
#include "replies/outbox_delete.h"
#include "replies/qwk_reply.h"
#include "replies/reply_packet.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;
const char* const kLineEnd = "\r\n";
// Counts the characters of text alone, without the prefix: with "AR>" in front a quoted line can
// reach 73.
constexpr std::size_t kQuoteWidth = 70;
constexpr std::size_t kForwardWidth = 80;
constexpr std::size_t kQuoteMarkReach = 10;
// Message files keep five digits: the highest number a new message may take.
constexpr long kLastMessageNumber = 99999;

// The mark counts only within the first ten bytes: "AR> text" is quoted, while a '>' further along
// is ordinary text. A shorter line is searched as far as it goes.
bool IsQuoted(std::string_view line) {
    return line.substr(0, kQuoteMarkReach).find('>') != std::string_view::npos;
}

// "AR> text" becomes "AR>> text".
std::string Requote(std::string_view line) {
    // The line must hold a '>', so callers test IsQuoted first. Only the first mark is doubled,
    // and no further prefix is added, so the initials of the earlier writer stay in front.
    std::string out(line);
    out.insert(out.find('>') + 1, 1, '>');
    return out;
}

// A line that starts a paragraph of its own: it is never joined to the text being wrapped.
bool EndsParagraph(std::string_view line) {
    return TrimTrailingBlanks(line).empty() || IsQuoted(line);
}

const std::string* SelectedOutboxFileName(const AppContext& ctx, std::string& storage) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) return nullptr;
    const auto key = WaitingOf(*row);
    if (!key) return nullptr;
    storage = key->fileName;
    return &storage;
}

// The place in the record file of the selected waiting message's record.
std::optional<std::size_t> SelectedOutboxRecord(const AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    const auto key = row ? WaitingOf(*row) : std::nullopt;
    const long number = key ? LeadingNumber(TrimLeadingBlanks(key->recordNumber)) : 0;
    if (number < 1) return std::nullopt;
    return static_cast<std::size_t>(number - 1);
}

// The record file with `record` added at its end, written whole through a temporary file. A
// new file starts with the header made from the unpacked packet's INF file.
bool AppendUplRecord(AppContext& ctx, const std::string& id, const UplRecord& record) {
    const fs::path upl = ctx.folder.OutFile(id + ".upl");
    if (upl.empty()) return false;
    // A record file too large to be read is kept as it is: rewritten from nothing, it would
    // lose every reply it lists.
    const BoundedFile read = ReadFileUpTo(upl, kMaxUplBytes);
    if (read.refusedSize > 0) {
        TellRefusedFile(ctx.prompts, upl, read.refusedSize, kMaxUplBytes);
        return false;
    }
    std::string bytes = read.bytes.value_or("");
    if (bytes.size() < kUplHeaderSize) {
        bytes = SerializeUplHeader(MakeUplHeaderFromInf(ctx.folder.WorkFile(id + ".inf")));
    } else {
        // A torn last record would shift every record after it.
        bytes.resize(kUplHeaderSize + UplRecordCount(bytes.size()) * kUplRecordSize);
    }
    bytes += SerializeUplRecord(record);
    return WriteFileAtomically(upl, bytes);
}

UplRecord RecordOfForm(const AppContext& ctx, const ComposeForm& form, const FidoAddress& address) {
    UplRecord r;
    r.from = form.from.text;
    r.to = form.to.text;
    r.subject = form.subject.text;
    r.destZone = static_cast<unsigned>(address.zone);
    r.destNet = static_cast<unsigned>(address.net);
    r.destNode = static_cast<unsigned>(address.node);
    r.destPoint = static_cast<unsigned>(address.point);
    r.messageAttributes =
        (form.isPrivate ? kPrivateFlag : 0u) | (form.address.enabled ? kNetmailFlag : 0u);
    r.date = ctx.clock.NowUtcSeconds();
    if (const std::string* area = form.SelectedArea()) {
        r.echoTag = AreaEntryEchoTag(*area);
        r.areaFlags = AreaEntryFlags(*area);
    }
    return r;
}

// What a reply takes of the message it answers, so that doors and readers link the two: its
// number in the packet and, when it has one, its MSGID (as the text has it). Nothing for a
// waiting message, which has neither yet.
void LinkToAnswered(const AppContext& ctx, UplRecord& record) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || !IsMessage(*row)) return;
    const auto key = MessageOf(*row);
    if (!key) return;
    const auto header = HeaderOfMessage(ctx, *key);
    if (!header) return;
    record.replyTo = header->number;
    record.messageAttributes |= kIsReplyFlag;
    for (const std::string& line : ReadMessageText(ctx, *key).lines) {
        if (!IsControlLine(line)) break;
        constexpr std::string_view kMsgid = "\x01MSGID:";
        if (line.compare(0, kMsgid.size(), kMsgid) != 0) continue;
        const std::string msgid(TrimTrailingBlanks(TrimLeadingBlanks(line.substr(kMsgid.size()))));
        // The field holds 100 bytes with its NUL; other readers cut the MSGID at 92 too.
        if (!msgid.empty()) record.netmailDestination = "REPLY: " + msgid.substr(0, 92);
        break;
    }
}

// The line above a forwarded text that says whose message it was, when and where: "Forwarded
// from <area>, originally from <name> to <name>, <date>". Empty for a waiting message.
std::string ForwardedFromLine(const AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || !IsMessage(*row)) return {};
    const auto key = MessageOf(*row);
    if (!key) return {};
    const auto header = HeaderOfMessage(ctx, *key);
    if (!header) return {};
    return "Forwarded from " + AreaTitle(ctx.browser, ctx.folder, key->area) +
           ", originally from " + TrimTrailingBlanks(FieldText(header->from)) + " to " +
           TrimTrailingBlanks(FieldText(header->to)) + ", " +
           TrimTrailingBlanks(FieldText(header->date)) + kLineEnd + kLineEnd;
}

// The text of the message answered or forwarded: the selected message of the packet, or the
// selected waiting message of the outbox, rewritten in the BBS's code page.
std::vector<std::string> AnsweredLines(const AppContext& ctx, std::string& unwritable) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    std::optional<MessageText> text;
    if (!row) return {};
    if (row->kind == RowKind::Outbox) {
        if (const auto key = WaitingOf(*row))
            text = ReadMessageFile(ctx, ctx.folder.OutFile(key->fileName));
    } else if (const auto key = MessageOf(*row)) {
        text = ReadMessageText(ctx, *key);
    }
    if (!text) return {};
    // Quoted and forwarded as the characters the screen shows, without the BBS's codes.
    std::vector<std::string> lines =
        CopiedLines(WithoutColourCodes(text->lines, ctx.window.colourFamilies));
    for (std::string& line : lines)
        line = Transcode(line, text->codePage, ctx.codePage, &unwritable);
    return lines;
}

// The body of a new message, reply or forward, signature included, opening with the line
// that names its code page.
std::string MessageBody(AppContext& ctx, const ComposeForm& form, ComposeMode mode,
                        std::string& unwritable) {
    const long long now = ctx.clock.NowLocalSeconds();
    std::string body = ChrsLine(ctx.codePage) + kLineEnd;
    // A QWK door takes names and subjects longer than the records hold: the whole ones ride
    // with the text, for the REP.
    if (QwkFactsOf(ctx.folder, ctx.browser.CurrentBbsId()))
        body += LongFieldLines(form.to.text, form.subject.text, kLineEnd);
    if (mode == ComposeMode::NewMessage) {
        body += "At " + EncodeText(ctx.clock.GeneralDateTime(now), ctx.codePage, &unwritable) +
                " " + form.from.text + " wrote to " + form.to.text + kLineEnd + kLineEnd +
                kLineEnd + kLineEnd;
    } else {
        // The template serves every BBS, so it is kept in UTF-8 and written in this one's page.
        body += ExpandReplyHeader(
            EncodeText(AsUtf8(ctx.settings.ReplyString), ctx.codePage, &unwritable),
            {form.to.text, form.from.text, form.subject.text, now});
        if (mode == ComposeMode::ForwardMessage) body += ForwardedFromLine(ctx);
        const auto lines = AnsweredLines(ctx, unwritable);
        const bool utf8 = IsUtf8(ctx.codePage);
        body += mode == ComposeMode::NewReply
                    ? QuoteAnsweredText(lines, QuoteInitials(form.to.text), utf8)
                    : CopyForwardedText(lines, utf8);
    }
    const std::string signature = form.Signature();
    if (!AppendSignature(ctx.folder, signature, body, ctx.codePage, &unwritable))
        ctx.prompts.Message("The signature \"" + signature +
                                "\" cannot be read; the message is written without it.",
                            kTitle, Icon::Exclamation);
    return body;
}

ComposeWritten WriteNewMessage(AppContext& ctx, ComposeForm& form, ComposeMode mode,
                               UplRecord record) {
    const auto name = NextMessageFileNameIn(ctx.folder.Out());
    if (!name || LeadingNumber(*name) > kLastMessageNumber) {
        ctx.prompts.Message(
            "The outbox already holds the message 99999.msg, the highest number "
            "a message file can have. Send the reply packet before writing "
            "another message.",
            kTitle, Icon::Exclamation);
        return {};
    }
    record.fileName = *name;
    std::string unwritable = form.unwritable;
    const std::string body = MessageBody(ctx, form, mode, unwritable);
    WarnUnwritable(ctx.prompts, ctx.codePage, unwritable);

    // The message file first, then its record: a failure at either step leaves the outbox as
    // it was, never a record without its text.
    const fs::path file = ResolveNoCase(ctx.folder.Out(), *name);
    if (!WriteFileAtomically(file, body)) {
        ctx.prompts.Message("The message file " + *name +
                                " cannot be written into the outbox. Nothing was written.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    if (!AppendUplRecord(ctx, form.bbsId, record)) {
        std::error_code ec;
        fs::remove(file, ec);
        ctx.prompts.Message("The outbox's record file " + form.bbsId +
                                ".upl cannot be written. Nothing was written.",
                            kTitle, Icon::Exclamation);
        return {};
    }

    if (mode == ComposeMode::NewReply || mode == ComposeMode::ForwardMessage) {
        MarkSelectedMessage(
            ctx.browser, mode == ComposeMode::NewReply ? MarkCode::Replied : MarkCode::Forwarded);
        SaveMessageStatus(ctx);
    }
    return {ComposeWritten::What::NewMessage, *name};
}

ComposeWritten ReplaceHeader(AppContext& ctx, ComposeForm& form, UplRecord record) {
    std::string storage;
    const std::string* name = SelectedOutboxFileName(ctx, storage);
    if (!name) {
        ctx.prompts.Message("Please choose a Reply to edit", kTitle, Icon::None);
        return {};
    }
    record.fileName = *name;
    WarnUnwritable(ctx.prompts, ctx.codePage, form.unwritable);
    if (!RewriteUplFile(ctx, form.bbsId, *name, record, SelectedOutboxRecord(ctx))) return {};

    return {ComposeWritten::What::Header, *name};
}

}  // namespace

// Takes the first character and each one that follows a blank, with its case kept: "Area Reader"
// gives "AR". An empty name gives no initials, and quoted lines then start with a bare ">".
std::string QuoteInitials(std::string_view name) {
    std::string initials;
    if (name.empty()) return initials;
    initials += name[0];
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i - 1] == ' ') initials += name[i];
    return initials;
}

std::string ReplyHeaderDateTime(long long localSeconds) {
    const std::time_t t = static_cast<std::time_t>(localSeconds);
    std::tm tm{};
    // The seconds are already local time, so they are split up as if they were UTC; localtime_r
    // would add the zone offset a second time. The order is month, day, year: 2592000 gives
    // "00:00:00 01-31-1970".
    gmtime_r(&t, &tm);
    char text[80];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d-%02d-%04d", tm.tm_hour, tm.tm_min,
                  tm.tm_sec, tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return text;
}

std::string ExpandReplyHeader(std::string_view templ, const ReplyHeaderFields& fields) {
    std::string out;
    // Start of the template text not copied yet. With "Hi {To}{x}!" and "Bob", {To} copies "Hi "
    // and "Bob" and moves this to 7; {x} is unknown and leaves it there, so the final append adds
    // "{x}!" and the result is "Hi Bob{x}!" plus a line end.
    std::size_t pending = 0;
    std::size_t i = 0;
    while (i < templ.size()) {
        if (templ[i] != '{') {
            ++i;
            continue;
        }
        const std::size_t close = templ.find('}', i);
        // A brace that is never closed ends the search, and the rest is copied as literal text.
        if (close == std::string_view::npos) break;
        const std::string_view token = templ.substr(i, close - i + 1);
        std::optional<std::string> value;
        if (token == "{To}")
            value = fields.to;
        else if (token == "{From}")
            value = fields.from;
        else if (token == "{Subj}")
            value = fields.subject;
        else if (token == "{D/T}")
            value = ReplyHeaderDateTime(fields.nowLocalSeconds);
        else if (token == "{}")
            value = kLineEnd;
        // An unknown token stays in the literal text, written as it stands.
        if (value) {
            out.append(templ.substr(pending, i - pending));
            out += *value;
            pending = close + 1;
        }
        // The scan goes on in the template, not in the output, so braces inside a name or subject
        // are never expanded.
        i = close + 1;
    }
    out.append(templ.substr(pending));
    out += kLineEnd;
    return out;
}

// Prepares the lines of another message for use inside a new one: control and SEEN-BY lines belong
// to the transport of the old message and are left out.
std::vector<std::string> CopiedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) {
        if (IsControlLine(line) || line.starts_with("SEEN-BY:")) continue;
        std::string copy = line;
        // "--- text" becomes "-+- text" and " * Origin:" becomes " + Origin:", so that mail
        // software does not take the copied lines for the tear and origin lines of the new
        // message.
        if (copy.starts_with("---"))
            copy[1] = '+';
        else if (copy.starts_with(" * Origin:"))
            copy[1] = '+';
        out.push_back(std::move(copy));
    }
    return out;
}

// Each pass of the outer loop handles one quoted line or one paragraph. A line within the width is
// written as it is; a longer one is wrapped, and what is left over flows into the lines after it.
std::string QuoteAnsweredText(const std::vector<std::string>& lines, std::string_view initials,
                              bool utf8) {
    const std::string prefix = std::string(initials) + ">";
    std::string out;
    auto write = [&](std::string_view line) {
        out += prefix;
        out.append(line);
        out += kLineEnd;
    };
    std::size_t next = 0;
    while (next < lines.size()) {
        std::string line = lines[next++];
        if (IsQuoted(line)) {
            out += Requote(line);
            out += kLineEnd;
            continue;
        }
        std::string carry;
        bool wrapped = false;
        // The test covers the carried text together with the joined line, so a long joined line is
        // wrapped again. Once the two fit, they are written as the paragraph's last line and the
        // next source line starts afresh.
        while (CharacterCount(carry + line, utf8) > kQuoteWidth) {
            const std::string text = carry + line;
            const std::size_t limit = BytesOfCharacters(text, kQuoteWidth, utf8);
            std::size_t k = limit;
            // Looks backwards for the last blank within the width. `k` lies just past it, so a
            // blank at index 65 gives a piece of 66 bytes and the next piece starts with a word.
            // Without a blank `k` stays at the limit and the word is cut there.
            for (std::size_t pos = limit; pos >= 1; --pos)
                if (text[pos - 1] == ' ') {
                    k = pos;
                    break;
                }
            write(std::string_view(text).substr(0, k));
            wrapped = true;
            line = TrimTrailingBlanks(line);
            // Trailing blanks are trimmed before the rest is taken, so the text can now be shorter
            // than `k`, and substr would throw past its end. 60 characters followed by 15 blanks
            // are cut at 70, leaving only 60 and nothing to carry.
            const std::string rest = carry + line;
            carry = rest.size() > k ? rest.substr(k) : std::string();
            line.clear();
            // The paragraph goes on with the next line, one blank between its words and the
            // carried ones; an empty or quoted line starts a paragraph of its own.
            if (!carry.empty() && next < lines.size() && !EndsParagraph(lines[next]))
                line = " " + TrimLeadingBlanks(lines[next++]);
        }
        // An empty source line is still written, as the bare prefix, to keep the gap between
        // paragraphs. After wrapping, an empty rest means everything is already out, and writing
        // it would add a stray line.
        if (!wrapped || !(carry + line).empty()) write(carry + line);
    }
    return out;
}

// Unlike quoting, this neither looks for blanks nor joins lines, so the layout of the original
// stays: 200 characters become lines of 80, 80 and 40, and a line of exactly 80 is left whole.
std::string CopyForwardedText(const std::vector<std::string>& lines, bool utf8) {
    std::string out;
    for (const std::string& line : lines) {
        if (IsQuoted(line)) {
            out += Requote(line);
            out += kLineEnd;
            continue;
        }
        std::string_view rest = line;
        while (CharacterCount(rest, utf8) > kForwardWidth) {
            // The width is converted to bytes so that a cut in UTF-8 text falls between
            // characters.
            const std::size_t piece = BytesOfCharacters(rest, kForwardWidth, utf8);
            out.append(rest.substr(0, piece));
            out += kLineEnd;
            rest.remove_prefix(piece);
        }
        out.append(rest);
        out += kLineEnd;
    }
    return out;
}

bool AppendSignature(const ProgramFolder& folder, const std::string& name, std::string& out,
                     const char* codePage, std::string* unwritable) {
    if (name == kNoSignature) return true;
    const auto text = ReadSignatureText(folder, name);
    if (!text) return false;
    for (const std::string& line : SplitLines(EncodeText(*text, codePage, unwritable))) {
        if (line.empty()) continue;
        out += line;
        out += kLineEnd;
    }
    return true;
}

ComposeWritten WriteComposedMessage(AppContext& ctx, ComposeForm& form) {
    const auto mode = form.Mode();
    // A form no compose command opened writes nothing and leaves the dialog up.
    if (!mode) return {};
    if (!form.okEnabled || !form.SelectedArea()) return {};
    if (form.bbsId.empty() || !IsPlainName(form.bbsId + ".upl")) return {};
    if (!OutboxIsFree(ctx, form.bbsId)) return {};

    const FidoAddress address = ParseFidoAddress(form.address.text, form.address.enabled);
    if (!FitsUplRecord(address)) {
        ctx.prompts.Message("The address \"" + form.address.text +
                                "\" cannot be used: zone, net, node and point must each be a "
                                "number from 0 to 65535.",
                            kTitle, Icon::Exclamation);
        return {};
    }
    // No recipient (a netmail forward) or no subject is most often an oversight.
    const bool noTo = TrimBlanks(form.to.text).empty();
    const bool noSubject = TrimBlanks(form.subject.text).empty();
    if ((noTo || noSubject) &&
        ctx.prompts.AskYesNo(std::string("The message has no ") +
                                 (noTo && noSubject ? "recipient and no subject"
                                  : noTo            ? "recipient"
                                                    : "subject") +
                                 ". Write it anyway?",
                             kTitle, Icon::Question, true) != Answer::Yes)
        return {};
    UplRecord record = RecordOfForm(ctx, form, address);
    if (*mode == ComposeMode::EditReplyHeader) return ReplaceHeader(ctx, form, record);
    if (*mode == ComposeMode::NewReply) LinkToAnswered(ctx, record);
    return WriteNewMessage(ctx, form, *mode, record);
}

}  // namespace vm
