/*
 * Builds the text keys of tree nodes from their parts and splits such keys back into a NodeKey.
 * Both directions use the same part words, joined to their owner by a colon. The functions share
 * no changing state, and Parse rejects nothing: a part after the colon that matches no fixed word
 * is taken as an area.
 */
#include "model/keys.h"

#include <string_view>

namespace vm {

namespace {

// Matched with case. Stored keys hold these words, so after changing one, Parse would read an old
// key as an area.
constexpr std::string_view kOutboxPart = "outbox";
constexpr std::string_view kAddressBookPart = "history";
constexpr std::string_view kAreaConfigPart = "ini";
constexpr std::string_view kPersonalPart = "Personal";
constexpr std::string_view kNewFilesPart = "Files";
constexpr std::string_view kBulletinsPart = "Bulletins";
constexpr std::string_view kSearchResultsPart = "Search";

std::string Joined(std::string_view owner, std::string_view part) {
    std::string key(owner);
    key += ':';
    key += part;
    return key;
}

}  // namespace

// With no "." find gives npos and the whole name is returned, so a bare id passes unchanged.
std::string BbsIdOfFileName(std::string_view fileName) {
    return std::string(fileName.substr(0, fileName.find('.')));
}

NodeKey NodeKey::Parse(std::string_view key) {
    NodeKey k;
    // Tested first, since the root key has neither colon nor dot and would otherwise be read as a
    // BBS.
    if (key == kRootKey) return k;
    const std::size_t colon = key.rfind(':');
    const std::string_view owner = key.substr(0, colon);
    k.bbsId = BbsIdOfFileName(owner);
    if (colon == std::string_view::npos) {
        k.kind = owner.find('.') == std::string_view::npos ? NodeKind::Bbs : NodeKind::Packet;
        if (k.kind == NodeKind::Packet) k.packetFile = owner;
        return k;
    }
    const std::string_view part = key.substr(colon + 1);
    // These nodes belong to the BBS, so packetFile stays empty.
    if (part == kOutboxPart || part == kAddressBookPart || part == kAreaConfigPart) {
        k.kind = part == kOutboxPart        ? NodeKind::Outbox
                 : part == kAddressBookPart ? NodeKind::AddressBook
                                            : NodeKind::AreaConfig;
        return k;
    }
    k.packetFile = owner;
    if (part == kPersonalPart)
        k.kind = NodeKind::Personal;
    else if (part == kNewFilesPart)
        k.kind = NodeKind::NewFiles;
    else if (part == kBulletinsPart)
        k.kind = NodeKind::Bulletins;
    else if (part.substr(0, kSearchResultsPart.size()) == kSearchResultsPart &&
             part.find_first_not_of("0123456789", kSearchResultsPart.size()) ==
                 std::string_view::npos) {
        k.kind = NodeKind::SearchResults;
        // "Search12" gives 1, then 1 * 10 + 2 = 12; bare "Search" leaves 0. The digit test above
        // keeps "Searching" out.
        for (char c : part.substr(kSearchResultsPart.size()))
            k.resultSet = k.resultSet * 10 + static_cast<std::uint64_t>(c - '0');
    } else {
        // The text is kept as it stands, without checking that it is a number.
        k.kind = NodeKind::Area;
        k.area = part;
    }
    return k;
}

std::string OutboxNodeKey(std::string_view bbsId) {
    return Joined(bbsId, kOutboxPart);
}
std::string AddressBookNodeKey(std::string_view bbsId) {
    return Joined(bbsId, kAddressBookPart);
}
std::string AreaConfigNodeKey(std::string_view bbsId) {
    return Joined(bbsId, kAreaConfigPart);
}
std::string AreaNodeKey(std::string_view packetFile, std::string_view area) {
    return Joined(packetFile, area);
}
std::string PersonalNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kPersonalPart);
}
std::string NewFilesNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kNewFilesPart);
}
std::string BulletinsNodeKey(std::string_view packetFile) {
    return Joined(packetFile, kBulletinsPart);
}
std::string SearchResultsNodeKey(std::string_view packetFile, std::uint64_t serial) {
    std::string part(kSearchResultsPart);
    // Serial 0 is written as bare "Search", which Parse reads back as 0.
    if (serial > 0) part += std::to_string(serial);
    return Joined(packetFile, part);
}

}  // namespace vm
