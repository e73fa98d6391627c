// Rewriting the outbox's record file `<id>.upl` without one message or with one record
// replaced, and the "&Delete" command on a waiting message.
#pragma once

#include <optional>
#include <string>

#include "formats/reply_records.h"
#include "model/app_context.h"

namespace vm {

// Rewrites `Out/<bbsId>.upl` through a temporary file: the header and every record as they
// are, except the records of `fileName`, which take the edited header fields of `replacement`
// (ApplyEditedHeader: every other field stays), or are left out (and their message file
// deleted) when there is none. Records naming no file inside `Out` are kept untouched and the
// user is told once. False, after telling the user, when
// the name is not a message file name or the file cannot be read or written; the old file then
// stays as it was.
// With `onlyRecord` (0-based), the replacement goes to that record alone: two records may name
// one file, and an edited header is the header of one row.
bool RewriteUplFile(AppContext& ctx, const std::string& bbsId, const std::string& fileName,
                    const std::optional<UplRecord>& replacement,
                    std::optional<std::size_t> onlyRecord = std::nullopt);

// "&Delete": asks "Delete current message?" ("Delete the N selected messages?" for several);
// Yes removes the selected waiting messages and their records (all of them: the record file
// and the message files, an area-change file stays). True when the question was answered
// Yes: the outbox is to be listed again.
bool DeleteSelectedWaitingMessage(AppContext& ctx);

}  // namespace vm
