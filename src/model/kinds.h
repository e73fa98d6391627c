// Tree node kinds and contents row kinds. A node's kind is its icon number and a row's kind its
// small-icon number; the numbers are part of how every command reads the selection.
#pragma once

namespace vm {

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
};

inline bool IsMessageRow(RowKind k) {
    return k == RowKind::UnreadMessage || k == RowKind::ReadMessage ||
           k == RowKind::RepliedMessage || k == RowKind::ForwardedMessage;
}

}  // namespace vm
