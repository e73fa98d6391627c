#include "replies/compose.h"

#include <algorithm>
#include <cctype>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/bounded_reads.h"
#include "model/keys.h"
#include "personal/address_book.h"
#include "personal/signatures.h"
#include "replies/reply_packet.h"
#include "store/files.h"

namespace vm {

namespace {

const char* const kTitle = kProgramTitle;
// Blanks between an entry's title and its echo tag, so that tag and flags lie beyond the
// visible width of the list.
constexpr std::size_t kEntryPadding = 100;
// The cut may take padding along with a short title: a title of 20 characters comes out with 60
// blanks behind it, which AreaEntryTitle then trims.
constexpr std::size_t kEntryTitleWidth = 80;

std::string Upper(std::string_view text) {
    std::string out(text);
    // Texts are code-page bytes, and a byte above 127 can be negative as a plain char, for which
    // toupper is undefined; hence the unsigned char parameter.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The number after the first ":" of a node key ("<pkt>:12" is area 12).
long AreaOfNodeKey(const std::string& key) {
    const std::size_t colon = key.find(':');
    if (colon == std::string::npos) return 0;
    return AreaNumberValue(std::string_view(key).substr(colon + 1));
}

// No selection counts as Computer, a kind no filler has a case for. A result of Area therefore
// also proves that the selected node exists, which OpenReply and OpenForward rely on when they
// read its key.
NodeKind SelectedNodeKind(const AppContext& ctx) {
    const TreeNode* node = ctx.browser.tree.Selected();
    return node ? node->kind : NodeKind::Computer;
}

// A cell of the selected row as a box takes it: the text before any NUL of the whole field.
std::string SelectedCell(const AppContext& ctx, std::size_t column) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    return row ? FieldText(row->Cell(column)) : std::string();
}

// The area of the selected message, by its reference: a listing over many areas shows the
// area's title, which is no number to look it up by.
long SelectedMessageArea(const AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    const auto message = row ? MessageOf(*row) : std::nullopt;
    return message ? message->area : -1;
}

// Looks at the first three characters in any letter case: "re: Hello" stays as it is, while "Re^2:
// Hello" becomes "Re: Re^2: Hello".
std::string ReplySubject(const std::string& subject) {
    if (Upper(subject.substr(0, 3)) == "RE:") return subject;
    return "Re: " + subject;
}

// Searches the whole subject, not only its start, so "Re: fwd: Hello" gets no second prefix.
std::string ForwardSubjectOnce(const std::string& subject) {
    if (Upper(subject).find("FWD:") != std::string::npos) return subject;
    return "Fwd: " + subject;
}

// The destination kept in a waiting message's row, as the Address box shows it: empty when it
// names no node.
std::string WaitingDestination(const OutboxRef& key) {
    if (key.node == 0) return {};
    return std::to_string(key.zone) + ":" + std::to_string(key.net) + "/" +
           std::to_string(key.node) + "." + std::to_string(key.point);
}

// The frame every opening command shares: busy while the dialog loads and is filled.
template <typename Fill>
std::optional<ComposeForm> Open(AppContext& ctx, ComposeMode mode, Fill fill) {
    if (!OutboxIsFree(ctx, ctx.browser.CurrentBbsId())) return std::nullopt;
    ctx.events.SetBusy(true);
    ComposeForm form;
    std::optional<ComposeForm> result;
    if (form.Load(ctx)) {
        form.caption = ComposeCaption(mode);
        form.mode = mode;
        if (fill(form)) result = std::move(form);
    }
    ctx.events.SetBusy(false);
    return result;
}

}  // namespace

std::string ComposeCaption(ComposeMode mode) {
    switch (mode) {
        case ComposeMode::NewReply:
            return "New Reply";
        case ComposeMode::ForwardMessage:
            return "Forward Message";
        case ComposeMode::EditReplyHeader:
            return "Edit Reply Header";
        case ComposeMode::NewMessage:
            break;
    }
    return "New Message";
}

std::string AreaListEntry(const InfAreaRecord& area) {
    std::string number = std::to_string(AreaNumberValue(area.areaNumber));
    // Pads to at least four digits: 12 becomes "0012", while 12345 keeps its five, which moves the
    // title one column to the right.
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    return number + "  " + FieldText(area.title) + std::string(kEntryPadding, ' ') + "|" +
           FieldText(area.echoTag) + "^" + std::to_string(area.flags);
}

std::string AreaEntryLabel(std::string_view entry) {
    std::string number(entry.substr(0, entry.find(' ')));
    std::string label = number + "  " + AreaEntryTitle(entry);
    if ((AreaEntryFlags(entry) & kAreaMayPost) == 0) label += "  (read only)";
    return label;
}

long AreaEntryNumber(std::string_view entry) {
    // Five characters hold either "12345" or "0012" with the first of the two blanks behind it.
    return AreaNumberValue(entry.substr(0, 5));
}

std::string AreaEntryTitle(std::string_view entry) {
    // The title follows the number and its two blanks. Cutting at a fixed column would give a
    // title of an area numbered 10000 or more a leading blank, and it would match nothing.
    std::size_t start = 0;
    while (start < entry.size() && std::isdigit(static_cast<unsigned char>(entry[start]))) ++start;
    // At most two blanks are skipped, the ones AreaListEntry put there, so a title that itself
    // begins with a blank keeps it.
    for (int blanks = 0; blanks < 2 && start < entry.size() && entry[start] == ' '; ++blanks)
        ++start;
    const std::size_t bar = entry.rfind('|');
    std::string_view title = entry.substr(std::min(start, entry.size()), kEntryTitleWidth);
    // In a line made by AreaListEntry the last bar lies at least 100 characters after the title's
    // start, beyond the 80 taken, so this cut matters only for lines with less padding.
    if (bar != std::string_view::npos && bar >= start) title = title.substr(0, bar - start);
    return TrimTrailingBlanks(title);
}

// The echo tag and the flags are cut from the last "|", so that a "|" or "^" in a title does
// not move them; tags never hold either.
std::string AreaEntryEchoTag(std::string_view entry) {
    const std::size_t bar = entry.rfind('|');
    if (bar == std::string_view::npos) return {};
    const std::size_t caret = entry.find('^', bar + 1);
    // With the bar at 120 and the caret at 125 the tag is the 4 characters between them; without a
    // caret it runs to the end of the line.
    return std::string(entry.substr(
        bar + 1, caret == std::string_view::npos ? std::string_view::npos : caret - bar - 1));
}

unsigned AreaEntryFlags(std::string_view entry) {
    const std::size_t bar = entry.rfind('|');
    const std::size_t caret = entry.find('^', bar == std::string_view::npos ? 0 : bar + 1);
    // No caret means no flags, and an area without flags does not allow posting, so SelectArea
    // leaves OK disabled for such a line.
    if (caret == std::string_view::npos) return 0;
    const long value = LeadingNumber(entry.substr(caret + 1));
    // A negative number counts as 0 and a large one is held at 65535, so the cast cannot wrap into
    // unrelated flag bits.
    return value < 0 ? 0u : static_cast<unsigned>(std::min(value, 65535L));
}

bool ComposeForm::Load(AppContext& ctx) {
    ctx.events.EnableBrowser(false);
    ctx.events.ProcessPending();
    bbsId = ctx.browser.CurrentBbsId();

    const fs::path infFile = ctx.folder.DataFile(bbsId + ".inf");
    const auto bytes = infFile.empty() ? std::nullopt : ReadBoundedFile(ctx, infFile, kMaxInfBytes);
    if (!bytes || bytes->size() < kInfHeaderSize) {
        ctx.events.EnableBrowser(true);
        ctx.prompts.Message("The areas of this BBS cannot be read (its information file " + bbsId +
                                ".inf is missing from Data), so no message can be "
                                "written.",
                            kTitle, Icon::Exclamation);
        return false;
    }
    const InfHeader header = ParseInfHeader(*bytes);
    loginName = FieldText(header.loginName);
    aliasName = FieldText(header.aliasName);

    const auto records = ReadInfAreaRecords(*bytes);
    areas.clear();
    areas.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        areas.push_back(AreaListEntry(records[i]));
        const int tenth = static_cast<int>((i + 1) * 10 / records.size());
        if (ctx.browser.SetProgressTenth(tenth)) ctx.events.ProcessPending();
    }

    signatures.assign(1, kNoSignature);
    for (auto& name : ListSignatures(ctx.folder)) signatures.push_back(std::move(name));
    signatureSelected = 0;
    for (std::size_t i = 1; i < signatures.size(); ++i)
        if (signatures[i] == ctx.settings.DefaultSignature) {
            signatureSelected = static_cast<int>(i);
            break;
        }

    ctx.events.EnableBrowser(true);
    SelectArea(0);
    return true;
}

void ComposeForm::SelectArea(int index) {
    if (index < 0 || index >= static_cast<int>(areas.size())) {
        areaSelected = -1;
        okEnabled = false;
        okReason = "Choose the area the message goes to.";
        return;
    }
    areaSelected = index;
    const unsigned flags = AreaEntryFlags(areas[static_cast<std::size_t>(index)]) & 0xFF;
    isPrivate = (flags & kAreaOnlyPrivate) != 0;
    privateEnabled = !isPrivate;
    if (flags & kAreaNoPrivate) {
        isPrivate = false;
        privateEnabled = false;
    }
    okEnabled = (flags & kAreaMayPost) != 0;
    okReason = okEnabled ? std::string()
                         : "The area " + AreaEntryTitle(areas[static_cast<std::size_t>(index)]) +
                               " does not allow posting: the BBS lets you read it only.";
    address.enabled = (flags & kAreaNetmail) != 0;
    from.enabled = (flags & kAreaAnyName) != 0;
    from.text = (flags & kAreaUseAlias) ? aliasName : loginName;
}

bool ComposeForm::SelectAreaNumber(long number) {
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (AreaEntryNumber(areas[i]) == number) {
            SelectArea(static_cast<int>(i));
            return true;
        }
    return false;
}

bool ComposeForm::SelectAreaTitle(std::string_view title) {
    const std::string wanted = TrimTrailingBlanks(FieldText(title));
    // No title is what a row shows for an area the packet does not list: it names none of
    // the areas, not one whose title is missing too.
    if (wanted.empty()) return false;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (AreaEntryTitle(areas[i]) == wanted) {
            SelectArea(static_cast<int>(i));
            return true;
        }
    return false;
}

const std::string* ComposeForm::SelectedArea() const {
    if (areaSelected < 0 || areaSelected >= static_cast<int>(areas.size())) return nullptr;
    return &areas[static_cast<std::size_t>(areaSelected)];
}

void ComposeForm::AddressLostFocus(Prompts& prompts) {
    CheckFidoAddressBox(prompts, address.text, /*emptyAccepted=*/true);
}

void ComposeForm::TakeAddressBookChoice(const std::string& userName,
                                        const std::string& userAddress) {
    to.text = userName;
    address.text = userAddress;
}

std::string ComposeForm::Signature() const {
    if (signatureSelected < 0 || signatureSelected >= static_cast<int>(signatures.size()))
        return kNoSignature;
    return signatures[static_cast<std::size_t>(signatureSelected)];
}

std::optional<ComposeForm> OpenNewMessage(AppContext& ctx) {
    return Open(ctx, ComposeMode::NewMessage, [&](ComposeForm& form) {
        form.to.text = EncodeText(AsUtf8(TrimTrailingBlanks(ctx.settings.DefDest)), ctx.codePage,
                                  &form.unwritable);
        form.subject.text.clear();
        form.address.text.clear();
        const TreeNode* node = ctx.browser.tree.Selected();
        const NodeKind kind = SelectedNodeKind(ctx);
        if (kind == NodeKind::Area && node) form.SelectAreaNumber(AreaOfNodeKey(node->key));
        const std::optional<Row> row = ctx.browser.list.Selected();
        if (kind == NodeKind::Packet && row) {
            const long area = AreaNumberValue(row->text);
            if (area != 0) form.SelectAreaNumber(area);
        }
        if (kind == NodeKind::AddressBook && row) {
            form.to.text = row->text;
            form.address.text = TrimTrailingBlanks(row->Cell(1));
        }
        return true;
    });
}

std::optional<ComposeForm> OpenReply(AppContext& ctx) {
    return Open(ctx, ComposeMode::NewReply, [&](ComposeForm& form) {
        form.address.text = ctx.browser.senderAddress;
        const TreeNode* node = ctx.browser.tree.Selected();
        const bool hasRow = ctx.browser.list.HasSelection();
        switch (SelectedNodeKind(ctx)) {
            case NodeKind::Area:
                if (hasRow) {
                    form.to.text = SelectedCell(ctx, 1);
                    form.subject.text = ReplySubject(SelectedCell(ctx, 3));
                }
                form.SelectAreaNumber(AreaOfNodeKey(node->key));
                break;
            case NodeKind::Personal:
            case NodeKind::SearchResults:
                if (hasRow) {
                    form.to.text = SelectedCell(ctx, 2);
                    form.subject.text = ReplySubject(SelectedCell(ctx, 4));
                    form.SelectAreaNumber(SelectedMessageArea(ctx));
                }
                break;
            default:
                break;
        }
        return true;
    });
}

std::optional<ComposeForm> OpenForward(AppContext& ctx) {
    return Open(ctx, ComposeMode::ForwardMessage, [&](ComposeForm& form) {
        form.address.text = ctx.browser.senderAddress;
        const TreeNode* node = ctx.browser.tree.Selected();
        const bool hasRow = ctx.browser.list.HasSelection();
        switch (SelectedNodeKind(ctx)) {
            case NodeKind::Outbox:
                if (hasRow) {
                    form.to.text = SelectedCell(ctx, 2);
                    form.subject.text = ForwardSubjectOnce(SelectedCell(ctx, 3));
                    form.SelectAreaTitle(SelectedCell(ctx, 1));
                    // The waiting message goes to its own addressee: the sender of the message
                    // shown last is somebody else, and the copy would reach the wrong node.
                    if (const auto key = WaitingOf(*ctx.browser.list.Selected()))
                        form.address.text = WaitingDestination(*key);
                }
                break;
            case NodeKind::Area:
                form.to.text.clear();
                if (hasRow) form.subject.text = "Fwd: " + SelectedCell(ctx, 3);
                form.SelectAreaNumber(AreaOfNodeKey(node->key));
                break;
            case NodeKind::Personal:
            case NodeKind::SearchResults:
                if (hasRow) {
                    form.to.text = SelectedCell(ctx, 2);
                    form.subject.text = "Fwd: " + SelectedCell(ctx, 4);
                    form.SelectAreaNumber(SelectedMessageArea(ctx));
                }
                break;
            default:
                break;
        }
        return true;
    });
}

std::optional<ComposeForm> OpenEditHeader(AppContext& ctx) {
    const std::optional<Row> row = ctx.browser.list.Selected();
    if (!row || row->kind != RowKind::Outbox) return std::nullopt;
    const auto key = WaitingOf(*row);
    if (!key) return std::nullopt;
    // The name comes from the upload records; only a message file of this program is edited.
    if (!IsWaitingMessageFileName(key->fileName)) {
        ctx.prompts.Message("This waiting message names no message file of the outbox (\"" +
                                key->fileName + "\"), so its header cannot be changed.",
                            kTitle, Icon::Exclamation);
        return std::nullopt;
    }
    return Open(ctx, ComposeMode::EditReplyHeader, [&](ComposeForm& form) {
        form.to.text = SelectedCell(ctx, 2);
        form.subject.text = SelectedCell(ctx, 3);
        form.signatureEnabled = false;
        form.address.text = WaitingDestination(*key);
        // A waiting message of an area the packet does not list stays unplaced until the user
        // picks one: the first area of the list would move it there unasked.
        if (!form.SelectAreaTitle(SelectedCell(ctx, 1))) {
            form.SelectArea(-1);
            form.privateEnabled = true;
        }
        if (SelectedNodeKind(ctx) == NodeKind::Outbox) {
            const fs::path upl = ctx.folder.OutFile(form.bbsId + ".upl");
            const auto bytes = upl.empty() ? std::nullopt : ReadBoundedFile(ctx, upl, kMaxUplBytes);
            const auto records = ReadUplRecords(bytes.value_or(""));
            // The row's own record first: another record may name the same file.
            const std::string& number = key->recordNumber;
            const auto digits = number.find_first_not_of(' ');
            const long own = digits == std::string::npos
                                 ? 0
                                 : LeadingNumber(std::string_view(number).substr(digits));
            std::vector<const UplRecord*> order;
            if (own >= 1 && static_cast<std::size_t>(own) <= records.size())
                order.push_back(&records[static_cast<std::size_t>(own - 1)]);
            for (const UplRecord& r : records) order.push_back(&r);
            for (const UplRecord* record : order) {
                const UplRecord& r = *record;
                const std::string name = FieldText(r.fileName);
                if (IsWaitingMessageFileName(name) && EqualsNoCase(name, key->fileName)) {
                    form.from.text = FieldText(r.from);
                    // A private netmail stays private unless the user unticks it; an area
                    // that rules the flag keeps ruling it.
                    if (form.privateEnabled)
                        form.isPrivate = (r.messageAttributes & kPrivateFlag) != 0;
                    break;
                }
            }
        }
        return true;
    });
}

// NewMessage leaves the switch and shares the final return, which also catches a value outside the
// four modes.
std::optional<ComposeForm> OpenCompose(AppContext& ctx, ComposeMode mode) {
    switch (mode) {
        case ComposeMode::NewReply:
            return OpenReply(ctx);
        case ComposeMode::ForwardMessage:
            return OpenForward(ctx);
        case ComposeMode::EditReplyHeader:
            return OpenEditHeader(ctx);
        case ComposeMode::NewMessage:
            break;
    }
    return OpenNewMessage(ctx);
}

}  // namespace vm
