/*
 * Builds and reads back the text keys of tree nodes, message rows and outbox rows. A node key
 * joins an owner and a part with ":", and NodeKey::Parse splits at the last colon and tests the
 * part against the constants the builders use. Row keys are written field by field between fixed
 * separators. Their parsers narrow one string_view step by step, so each call relies on the
 * earlier ones having cut their fields, and the first misfit ends in nullopt. A change of
 * separator or field order has to be made in builder and parser together.
 */
#include "model/keys.h"

#include <charconv>
#include <string_view>

namespace vm {

namespace {

// These three take two bytes each in UTF-8, so cuts go by the separator's size() and not by one
// character.
constexpr std::string_view kPound = "\xC2\xA3";   // £
constexpr std::string_view kEAcute = "\xC3\xA9";  // é
constexpr std::string_view kIGrave = "\xC3\xAC";  // ì

// Reads the decimal number that `text` begins with up to `separator`, and moves past both.
template <typename T>
bool TakeNumberUntil(std::string_view& text, std::string_view separator, T& value) {
    // With "12$34£" and "$", value becomes 12 and text "34£". An empty number fails, and so does
    // "12x$", because from_chars has to consume everything before the separator. On failure text
    // is unchanged, though value may already hold the digits that were read.
    const auto end = text.find(separator);
    if (end == std::string_view::npos || end == 0) return false;
    const auto digits = text.substr(0, end);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
    text.remove_prefix(end + separator.size());
    return true;
}

// Reads the decimal number that `text` ends with, after the last `separator`, and cuts both.
template <typename T>
bool TakeNumberAfterLast(std::string_view& text, std::string_view separator, T& value) {
    // With "5^120_348" and "_", value becomes 348 and text "5^120"; the separator goes with the
    // number.
    const auto start = text.rfind(separator);
    if (start == std::string_view::npos) return false;
    const auto digits = text.substr(start + separator.size());
    if (digits.empty()) return false;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
    text.remove_suffix(text.size() - start);
    return true;
}

// Whatever precedes the first separator is dropped unchecked, even when it is empty.
bool TakePrefix(std::string_view& text, std::string_view separator) {
    const auto end = text.find(separator);
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + separator.size());
    return true;
}

// 24 characters hold a 64-bit long with its sign, so to_chars cannot run out of room and its error
// code is not looked at.
void AppendNumber(std::string& out, long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Parse matches these words exactly, case included, and takes any other part for an area, so an
// area may not be named by one of them.
constexpr std::string_view kOutboxPart = "outbox";
constexpr std::string_view kAddressBookPart = "history";
constexpr std::string_view kAreaConfigPart = "ini";
constexpr std::string_view kPersonalPart = "Personal";
constexpr std::string_view kNewFilesPart = "Files";
constexpr std::string_view kSearchResultsPart = "Search";

std::string Joined(std::string_view owner, std::string_view part) {
    std::string key(owner);
    key += ':';
    key += part;
    return key;
}

}  // namespace

// Without a "." find gives npos, and substr then returns the whole name.
std::string BbsIdOfFileName(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.find('.')));
}

NodeKey NodeKey::Parse(std::string_view key) {
    NodeKey k;
    if (key == kRootKey) return k;
    // "MYBBS.MO1:12" splits into owner "MYBBS.MO1" and part "12", with "MYBBS" as the BBS id.
    // Without a colon, npos makes the owner the whole key.
    const std::size_t colon = key.rfind(':');
    const std::string_view owner = key.substr(0, colon);
    k.bbsId = BbsIdOfFileName(owner);
    if (colon == std::string_view::npos) {
        // Only the "." tells a packet from a BBS here, so a BBS id must not contain one.
        k.kind = owner.find('.') == std::string_view::npos ? NodeKind::Bbs : NodeKind::Packet;
        if (k.kind == NodeKind::Packet) k.packetFile = owner;
        return k;
    }
    const std::string_view part = key.substr(colon + 1);
    // These nodes belong to the BBS and not to a packet, so packetFile stays empty.
    if (part == kOutboxPart || part == kAddressBookPart || part == kAreaConfigPart) {
        k.kind = part == kOutboxPart       ? NodeKind::Outbox
                 : part == kAddressBookPart ? NodeKind::AddressBook
                                            : NodeKind::AreaConfig;
        return k;
    }
    k.packetFile = owner;
    if (part == kPersonalPart)
        k.kind = NodeKind::Personal;
    else if (part == kNewFilesPart)
        k.kind = NodeKind::NewFiles;
    else if (part == kSearchResultsPart)
        k.kind = NodeKind::SearchResults;
    else {
        // The part is kept as it stands, with no check that it is a number.
        k.kind = NodeKind::Area;
        k.area = part;
    }
    return k;
}

std::string OutboxNodeKey(std::string_view bbsId) { return Joined(bbsId, kOutboxPart); }
std::string AddressBookNodeKey(std::string_view bbsId) { return Joined(bbsId, kAddressBookPart); }
std::string AreaConfigNodeKey(std::string_view bbsId) { return Joined(bbsId, kAreaConfigPart); }
std::string AreaNodeKey(std::string_view packetFile, std::string_view area) {
    return Joined(packetFile, area);
}
std::string PersonalNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kPersonalPart);
}
std::string NewFilesNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kNewFilesPart);
}
std::string SearchResultsNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kSearchResultsPart);
}

// Sender 1, 2, 3, date "D", area "7", position 5, offset 120 and length 348 after prefix "A" give
// "A£1$2£3&D=7*5^120_348". The views in k must not point into out, because out is overwritten
// first.
void FormatMessageKeyInto(std::string& out, std::string_view prefix, const MessageKeyFields& k) {
    out.assign(prefix);
    out.append(kPound);
    AppendNumber(out, k.senderNode);
    out += '$';
    AppendNumber(out, k.senderNet);
    out.append(kPound);
    AppendNumber(out, k.senderZone);
    out += '&';
    out.append(k.date).append("=").append(k.area).append("*");
    AppendNumber(out, k.position);
    out += '^';
    AppendNumber(out, k.textOffset);
    out += '_';
    AppendNumber(out, k.textLength);
}

std::string FormatMessageKey(const std::string& prefix, const MessageKey& k) {
    std::string out;
    // Date and area are passed as views into k, which outlives the call.
    FormatMessageKeyInto(out, prefix,
                         {k.senderNode, k.senderNet, k.senderZone, k.date, k.area, k.position,
                          k.textOffset, k.textLength});
    return out;
}

// The prefix holds no separator and the three sender numbers are digits, so they are read
// from the left; area, position, offset and length are digits too and are read from the
// right. What lies between the "&" after the zone and the last "=" is the date, whatever it
// holds.
std::optional<MessageKey> ParseMessageKey(const std::string& key) {
    MessageKey k;
    std::string_view rest = key;
    if (!TakePrefix(rest, kPound)) return std::nullopt;
    if (!TakeNumberUntil(rest, "$", k.senderNode)) return std::nullopt;
    if (!TakeNumberUntil(rest, kPound, k.senderNet)) return std::nullopt;
    if (!TakeNumberUntil(rest, "&", k.senderZone)) return std::nullopt;
    // The rightmost field has to go first, since each cut exposes the next: "D=7*5^120_348"
    // shrinks to "D=7*5^120", then "D=7*5", then "D=7".
    if (!TakeNumberAfterLast(rest, "_", k.textLength)) return std::nullopt;
    if (!TakeNumberAfterLast(rest, "^", k.textOffset)) return std::nullopt;
    if (!TakeNumberAfterLast(rest, "*", k.position)) return std::nullopt;
    // Taking the last "=" keeps a date with its own "=" whole: "a=b=7" gives date "a=b" and area
    // "7".
    const auto eq = rest.rfind('=');
    if (eq == std::string_view::npos) return std::nullopt;
    k.area = std::string(rest.substr(eq + 1));
    // The area stays text and so skips the number helpers; this check holds it to digits all the
    // same.
    if (k.area.empty() || k.area.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    k.date = std::string(rest.substr(0, eq));
    return k;
}

// Point 0, node 1, net 2, zone 3, date 18000, record " 1" and file "X.MSG" after prefix "A" give
// "Aé0ì1$2£3&18000=outbox* 1^X.MSG". The record number goes in as text, which keeps its leading
// blank.
std::string FormatOutboxKey(const std::string& prefix, const OutboxKey& k) {
    std::string out = prefix;
    out.append(kEAcute).append(std::to_string(k.point)).append(kIGrave);
    out.append(std::to_string(k.node)).append("$");
    out.append(std::to_string(k.net)).append(kPound);
    out.append(std::to_string(k.zone)).append("&");
    out.append(std::to_string(k.date)).append("=outbox*");
    out.append(k.recordNumber).append("^").append(k.fileName);
    return out;
}

// Everything before the file name is numeric, so the key is read from the left and the file
// name is the rest, separators and all.
std::optional<OutboxKey> ParseOutboxKey(const std::string& key) {
    OutboxKey k;
    std::string_view rest = key;
    if (!TakePrefix(rest, kEAcute)) return std::nullopt;
    if (!TakeNumberUntil(rest, kIGrave, k.point)) return std::nullopt;
    if (!TakeNumberUntil(rest, "$", k.node)) return std::nullopt;
    if (!TakeNumberUntil(rest, kPound, k.net)) return std::nullopt;
    if (!TakeNumberUntil(rest, "&", k.zone)) return std::nullopt;
    // The date is a plain number here, unlike a message key's, so reading up to the first "=" is
    // enough.
    if (!TakeNumberUntil(rest, "=", k.date)) return std::nullopt;
    constexpr std::string_view kOutbox = "outbox*";
    if (!rest.starts_with(kOutbox)) return std::nullopt;
    rest.remove_prefix(kOutbox.size());
    // The first "^" ends the record number, so later ones stay in the file name. The record number
    // is not parsed, as its leading blank would make from_chars fail.
    const auto caret = rest.find('^');
    if (caret == std::string_view::npos) return std::nullopt;
    k.recordNumber = std::string(rest.substr(0, caret));
    k.fileName = std::string(rest.substr(caret + 1));
    return k;
}

}  // namespace vm
