/*
 * Reads a message from a byte range of the packet's text file or from a whole outbox file, cuts it
 * into lines and picks the code page from those lines, with the context's page as the fallback.
 * The lines stay undecoded bytes. The other functions work on such lines: they pull out reply ids
 * and sender addresses, or draw colour codes on a screen and turn that back into plain lines.
 */
#include "reading/message_text.h"

#include <cctype>
#include <optional>

#include "formats/bbs_screen.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "model/bounded_reads.h"
#include "reading/unpacked_packet.h"
#include "store/files.h"

namespace vm {

// "a\r\n\r\nb\n" gives "a", "" and "b": an empty line in the middle is kept, while the last line
// end leaves `start` at the size and stops the loop.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // CR LF counts as one line end; without this step the LF would add an empty line after
        // each such pair.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ReadTextAt(const std::filesystem::path& dat, long long offset,
                                    long long length) {
    // Checked while the numbers are still signed: a negative value cast to unsigned below would
    // become a huge offset or length.
    if (offset < 0 || length <= 0) return {};
    auto bytes =
        ReadFileRange(dat, static_cast<std::uint64_t>(offset), static_cast<std::size_t>(length));
    if (!bytes) return {};
    std::string_view text = *bytes;
    // One blank at most is removed, so a first line that is indented further keeps the rest of its
    // indent.
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return SplitLines(text);
}

MessageText ReadMessageText(const AppContext& ctx, const MessageRef& key) {
    MessageText text;
    const std::string name = ctx.browser.CurrentBbsId() + ".dat";
    // Texts that could not be unpacked read as none, in the BBS's page.
    if (auto dat = AwaitWorkFile(ctx, name) ? FindNoCase(ctx.folder.Work(), name) : std::nullopt)
        text.lines = ReadTextAt(*dat, key.textOffset, key.textLength);
    text.codePage = MessageCodePage(text.lines, ctx.codePage);
    return text;
}

std::optional<MessageText> ReadMessageFile(const AppContext& ctx,
                                           const std::filesystem::path& file) {
    if (file.empty()) return std::nullopt;
    auto bytes = ReadBoundedFile(ctx, file, kMaxTextFileBytes);
    if (!bytes) return std::nullopt;
    MessageText text;
    text.lines = SplitLines(*bytes);
    text.codePage = MessageCodePage(text.lines, ctx.codePage);
    return text;
}

namespace {

// Leading blanks are dropped because `id` is still empty, and a run of blanks or tabs becomes one
// space, so at most one is left to pop at the end. " 1:2/3\t ABCD " becomes "1:2/3 abcd".
std::string NormalisedId(std::string_view value) {
    std::string id;
    for (char c : value) {
        // std::tolower is undefined for negative values, which a plain char above 127 can have.
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t') {
            if (!id.empty() && id.back() != ' ') id += ' ';
        } else {
            id += static_cast<char>(std::tolower(u));
        }
    }
    if (!id.empty() && id.back() == ' ') id.pop_back();
    return id;
}

// The value after "\x01<name>:" when the line is that control line.
std::optional<std::string_view> ControlValue(std::string_view line, std::string_view name) {
    // The 2 stands for the control character and the colon, so a line with nothing after the colon
    // passes and gives an empty value.
    if (line.size() < name.size() + 2 || line[0] != '\x01') return std::nullopt;
    if (line.compare(1, name.size(), name) != 0 || line[name.size() + 1] != ':')
        return std::nullopt;
    return line.substr(name.size() + 2);
}

}  // namespace

bool TakeThreadLine(std::string_view line, ThreadIds& ids) {
    if (!line.empty() && line[0] != '\x01' &&
        line.find_first_not_of(" \t") != std::string_view::npos)
        return false;
    // An id is filled only while empty: later lines of the same name are ignored, unless the
    // earlier value was blank.
    if (auto v = ControlValue(line, "MSGID"); v && ids.msgid.empty()) ids.msgid = NormalisedId(*v);
    if (auto v = ControlValue(line, "REPLY"); v && ids.reply.empty()) ids.reply = NormalisedId(*v);
    return true;
}

ThreadIds ThreadIdsOf(const std::vector<std::string>& lines) {
    ThreadIds ids;
    // Stopping at the first line of text keeps a MSGID quoted further down in the body from being
    // taken for the message's own.
    for (const std::string& line : lines)
        if (!TakeThreadLine(line, ids)) break;
    return ids;
}

bool IsControlLine(std::string_view line) {
    return line.find('\x01') != std::string_view::npos;
}

bool IsKludgeLine(std::string_view line) {
    if (line.empty() || line[0] != '\x01') return false;
    // Tested apart because its small letters would fail the scan for capitals below.
    if (line.substr(1, 4) == "Via ") return true;
    // A kludge's name is a word of capitals ("MSGID", "TZUTC", "X-MAILER"); a colour code is
    // one letter, and the text after it is written as text is.
    std::size_t i = 1;
    while (i < line.size() && (std::isupper(static_cast<unsigned char>(line[i])) ||
                               std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '-'))
        ++i;
    // At least two characters must follow the control character. "\x01MSGID: x" stops at the colon
    // with i = 6 and is a kludge; "\x01Hello" stops at the "e" with i = 2 and is not.
    return i >= 3 && (i == line.size() || line[i] == ':' || line[i] == ' ');
}

std::optional<BbsScreen> DrawnScreen(const std::vector<std::string>& lines,
                                     const ColourCodes& allowed) {
    // A BBS draws screens, not books: a text of megabytes is shown as the text it is, and is
    // not read twice over to find out.
    constexpr std::size_t kLargestDrawn = std::size_t{1} << 20;
    std::size_t bytes = 0;
    // The 2 is the CR LF added to each line below. Kludges are counted too, so `bytes` is never
    // less than what `text` needs.
    for (const std::string& line : lines)
        if ((bytes += line.size() + 2) > kLargestDrawn) return std::nullopt;
    std::string text;
    text.reserve(bytes);
    for (const std::string& line : lines) {
        // Kludges are left out before the codes are looked for, so their control characters cannot
        // pass for colour codes.
        if (IsKludgeLine(line)) continue;
        text += line;
        text += "\r\n";
    }
    const ColourCodes codes = Allowed(UsedColourCodes(text), allowed);
    if (!codes.Any()) return std::nullopt;
    BbsScreen screen(codes);
    screen.Feed(text);
    return screen;
}

std::vector<std::string> WithoutColourCodes(const std::vector<std::string>& lines,
                                            const BbsScreen& screen) {
    std::vector<std::string> out;
    // Kludges are collected from the whole text, so one that stood between lines of text moves to
    // the top.
    for (const std::string& line : lines)
        if (IsKludgeLine(line)) out.push_back(line);
    for (std::string& line : SplitLines(screen.PlainText())) out.push_back(std::move(line));
    return out;
}

std::vector<std::string> WithoutColourCodes(const std::vector<std::string>& lines,
                                            const ColourCodes& allowed) {
    const auto screen = DrawnScreen(lines, allowed);
    return screen ? WithoutColourCodes(lines, *screen) : lines;
}

std::optional<std::string> MsgidAddress(std::string_view line) {
    const std::size_t kludge = line.find('\x01');
    if (kludge == std::string_view::npos || line.substr(kludge + 1, 6) != "MSGID:")
        return std::nullopt;
    line.remove_prefix(kludge + 7);
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    const std::string_view word = line.substr(0, line.find(' '));
    // zone:net/node, with a point and a domain where there are: gateways write an Internet
    // message id here, which is no address to answer to.
    const std::size_t colon = word.find(':');
    const std::size_t slash = word.find('/');
    // Needs something before the colon, between colon and slash, and after the slash. In
    // "1:234/56.7@fidonet" the colon is at 1 and the slash at 5, which passes.
    if (colon == 0 || colon == std::string_view::npos || slash == std::string_view::npos ||
        slash < colon + 2 || slash + 1 >= word.size())
        return std::nullopt;
    for (char c : word.substr(0, slash))
        if (c != ':' && (c < '0' || c > '9')) return std::nullopt;
    // Only the first character of the node is checked, which lets a point and domain such as
    // ".7@fidonet" through.
    if (word[slash + 1] < '0' || word[slash + 1] > '9') return std::nullopt;
    return std::string(word);
}

std::optional<std::string> OriginAddressOf(long zone, long net, long node,
                                           const std::vector<std::string>& lines) {
    // One positive number is enough to go on; the others are then written as they are, even when
    // zero.
    if (zone <= 0 && net <= 0 && node <= 0) return std::nullopt;
    std::string address =
        std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
    for (const std::string& line : lines) {
        // The literal is in two pieces because F is a hex digit: written as one, the escape would
        // take it in and become the single character 0x1F.
        const std::size_t kludge = line.find(
            "\x01"
            "FMPT");
        if (kludge == std::string::npos) continue;
        std::string_view rest = std::string_view(line).substr(kludge + 5);
        if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
        // With 2, 5020 and 12 from the header, a point of 7 gives "2:5020/12.7"; a point of 0 adds
        // nothing. The first FMPT line decides either way.
        const long point = LeadingNumber(TrimLeadingBlanks(rest));
        if (point > 0) address += "." + std::to_string(point);
        break;
    }
    return address;
}

std::optional<std::string> SenderAddressOf(const std::vector<std::string>& lines) {
    // Goes through the whole text, not just its opening control block, and passes over a MSGID
    // whose first word is refused as an address.
    for (const std::string& line : lines)
        if (auto address = MsgidAddress(line)) return address;
    return std::nullopt;
}

}  // namespace vm
