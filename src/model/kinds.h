// Tree node kinds and contents row kinds. A node's kind is its icon number and a row's kind its
// small-icon number; the numbers are part of how every command reads the selection.
#pragma once

namespace vm {

// What the contents list `Lista` lists, set by each listing: the rules that differ by listing
// read it here, never from the caption.
enum class ListingKind {
    None,
    Bbses,
    Packets,
    Areas,
    AreaMessages,  // every message of one area, in index order
    Personal,
    SearchResults,
    NewFiles,
    Bulletins,
    Outbox,
    AddressBook,
    AreaConfig,
};

// The name a kind of listing is remembered by in the settings ("AreaMessages").
const char* ListingKindName(ListingKind kind);
inline constexpr ListingKind kAllListingKinds[] = {
    ListingKind::Bbses,        ListingKind::Packets,   ListingKind::Areas,
    ListingKind::AreaMessages, ListingKind::Personal,  ListingKind::SearchResults,
    ListingKind::NewFiles,     ListingKind::Bulletins, ListingKind::Outbox,
    ListingKind::AddressBook,  ListingKind::AreaConfig};

enum class NodeKind : int {
    Computer = 1,
    Bbs = 2,
    Packet = 3,
    Outbox = 4,
    AddressBook = 5,
    Area = 6,
    AreaConfig = 13,
    Personal = 15,
    NewFiles = 16,
    // The messages a search or a thread command found in the packet, of any of its areas.
    SearchResults = 21,
    // The files the packet names for the reader to show: welcome screens, bulletins.
    Bulletins = 22,
};

enum class RowKind : int {
    None = 0,
    Bbs = 2,
    Packet = 3,
    Outbox = 4,
    Area = 6,
    UnreadMessage = 7,
    ReadMessage = 8,
    RepliedMessage = 14,
    Personal = 15,
    NewFiles = 16,
    AddressBook = 17,
    ForwardedMessage = 18,
    UnsubscribedArea = 19,
    SubscribedArea = 20,
    Bulletin = 22,
};

// Listings whose rows come from many areas, each row naming its area in the column after the ID
// (ID, Area, From, To, Subj), where an area's own listing has ID, From, To, Subj.
inline bool ListsManyAreas(NodeKind k) {
    return k == NodeKind::Personal || k == NodeKind::SearchResults;
}

}  // namespace vm
