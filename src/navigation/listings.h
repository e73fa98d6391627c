// The contents listings of a packet: its areas, its personal messages, an area's messages, the
// outbox, the new-files list, and sorting the list by a column. OpenNode runs them.
#pragma once

#include <string>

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
// Shows Work/newfiles.bw in `messaggio`; the list keeps its rows.
void ShowNewFiles(AppContext& ctx);
// A click on a column header: a second click on the same column reverses the direction.
void SortListByColumn(AppContext& ctx, int column);

}  // namespace vm
