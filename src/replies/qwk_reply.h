// The reply packet of a QWK BBS, `<id>.REP`: the outbox's waiting messages written as the
// door reads them (<id>.MSG, with QWKE kludge lines, HEADERS.DAT and UTF-8 where the BBS's
// packets had them, and the link to the message answered), and a REP, ours or another
// reader's, read back into the outbox's records and message files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/qwk_convert.h"
#include "model/ports.h"
#include "store/store.h"

namespace vm {

// The door facts of a BBS whose packets are QWK; nothing for a Blue Wave BBS.
std::optional<QwkDoorFacts> QwkFactsOf(const ProgramFolder& folder, const std::string& bbsId);

// The control lines a waiting message's text carries for a To or Subject longer than its
// record's field, each followed by `lineEnd`; empty when both fit.
std::string LongFieldLines(const std::string& to, const std::string& subject, const char* lineEnd);

// Files by name and bytes, to be written into a folder or an archive.
using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// The members of the REP for the outbox files of BBS `bbsId` (its `<id>.upl` and the message
// files it names), texts that name no page read in `codePage`; the first block alone when no
// message waits. Nothing when the record file cannot be read.
// A pending area choice (`<id>.pdq`) goes out against the subscriptions the BBS's INF copy
// `infFile` reports: as TODOOR.EXT lines, and to a door that takes them as ADD and DROP
// control messages too.
std::optional<NamedFiles> RepMembers(const QwkDoorFacts& facts, const std::string& bbsId,
                                     const std::vector<std::filesystem::path>& outboxFiles,
                                     const std::filesystem::path& infFile, const char* codePage,
                                     const Clock& clock);

// The outbox files (`<id>.upl` first, then the message files) of the REP unpacked in
// `folder`; the record header from `infFile`. Area changes (TODOOR.EXT, control messages to
// the door) come back as the pending area choice `<id>.pdq`. Nothing, with the reason in
// `why`, when the folder holds no `.MSG` of replies.
std::optional<NamedFiles> OutboxOfRep(const QwkDoorFacts& facts,
                                      const std::filesystem::path& folder, const std::string& bbsId,
                                      const std::filesystem::path& infFile, const char* codePage,
                                      const Clock& clock, std::string& why);

}  // namespace vm
