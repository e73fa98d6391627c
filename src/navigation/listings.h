// The contents listings of a packet: its areas, its personal messages, an area's messages, the
// outbox, the new-files list, and sorting the list by a column. OpenNode runs them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "formats/blue_wave.h"
#include "formats/reply_records.h"
#include "model/app_context.h"

namespace vm {

struct PacketSums {
    long total = 0;
    long personal = 0;
};

// Lists the areas of the packet in Work and adds its Personal, New Files and area nodes.
PacketSums ListPacketAreas(AppContext& ctx, const std::string& packetFile);
// "<pkt>:Personal": the packet's messages addressed to the user's login or alias.
void ListPersonalMessages(AppContext& ctx, const std::string& nodeKey);
// "<pkt>:<area>": the area's messages with their marks; returns the number of unread rows.
int ListAreaMessages(AppContext& ctx, const std::string& nodeKey);
// The waiting replies of Out/<id>.upl, in file order.
void ListOutbox(AppContext& ctx);
// The outbox row of the record numbered `recordNumber` (from 1) of `<id>.upl`.
// Its Date cell is the record's date on the local clock.
Row OutboxRow(const UplRecord& record, std::size_t recordNumber, const std::string& areaTitle,
              const Clock& clock);
// Shows Work/newfiles.bw in `messaggio`, drawn in the BBS's colours where it has them.
void ShowNewFiles(AppContext& ctx);
// The reader files the packet's INF header names that Work holds, in the header's order.
std::vector<std::string> BulletinFiles(const AppContext& ctx, const std::string& bbsId);
// "<pkt>:Bulletins": a row for each of them, with its size.
void ListBulletins(AppContext& ctx, const std::string& nodeKey);

// One message header of the packet in Work, as the scan below visits it.
struct PacketMessage {
    FoundMessage place;
    const FtiView& header;
    std::uint64_t done;   // headers visited before this one
    std::uint64_t total;  // headers the packet holds
};
// Visits every message header of the packet in Work in index order, with each message's
// position counted as the area listings count it; the visit returns false to stop.
void ForEachPacketMessage(AppContext& ctx, const std::function<bool(const PacketMessage&)>& visit);
// The FTI records one index entry of the packet in Work names, as the scan above visits them:
// whole records inside the file, no more over all entries than the file holds.
struct HeaderRun {
    long area = 0;
    long firstPosition = 1;  // the position of the run's first message
    std::uint64_t ftiOffset = 0;
    std::uint64_t count = 0;
};
// Every entry's run in index order (runs of no record included).
std::vector<HeaderRun> PacketHeaderRuns(AppContext& ctx);
// The Search Results node `nodeKey`: its messages of Browser::found, in that order, with the
// columns of the Personal Messages listing and the marks of the status file.
void ListFoundMessages(AppContext& ctx, const std::string& nodeKey);
// The FTI header of a message row's message in the packet in Work, found as the area's
// listing counts positions; nothing when the index or the headers do not hold it.
std::optional<FtiRecord> HeaderOfMessage(const AppContext& ctx, const MessageRef& key);
// The unread messages of each area of the packet in Work by its status file, by area number.
std::unordered_map<long, long> UnreadByArea(AppContext& ctx);
// "Mark &Area Read" (`onlyArea`: the area shown, or the area row selected in the packet's area
// listing) and "Mark All &Read" (every area of the open packet): each unread message becomes
// Read, Replied and Forwarded stay. The listing shown takes the marks at once and the status
// file of the packet has them. False when nothing was there to mark.
bool MarkAreasRead(AppContext& ctx, std::optional<long> onlyArea);
// The area that "Mark &Area Read" marks: the area listed, or the area row selected.
std::optional<long> AreaToMarkRead(const Browser& browser);
// A click on a column header: a second click on the same column reverses the direction. The
// choice is kept for the kind of listing (Browser::sortsByListing).
void SortListByColumn(Browser& browser, Events& events, int column);
// Sorts a fresh listing as the user last sorted its kind; false when they never did (or the
// column is not in this listing), leaving it as listed.
bool ApplyRememberedSort(Browser& browser);

}  // namespace vm
