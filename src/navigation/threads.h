// Reply chains by the control lines "\x01MSGID:" and "\x01REPLY:" of the texts: the original
// a message answers, the messages that answer it, and a listing ordered by thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/app_context.h"
#include "reading/message_text.h"

namespace vm {

// The MSGID and REPLY of a message text (the bytes of `.dat` from its offset): the control
// lines before its first line of text. Lines end at CR, CR LF or LF.
ThreadIds ReadThreadIds(std::string_view text);

// The message of the packet whose MSGID the selected message's REPLY names. Nothing (with a
// word in `Secondo`) when the packet has no such message.
std::optional<FoundMessage> FindOriginal(AppContext& ctx);
// The row of a found message in the listing; -1 when the listing does not hold it.
int RowOfFound(const ContentsList& list, const FoundMessage& message);
// The messages of the packet whose REPLY names the selected message's MSGID, kept for the
// packet's Search Results node, which is added and selected: its key. Nothing (with a word in
// `Secondo`) when none.
std::optional<std::string> CollectReplies(AppContext& ctx);
// "Sort by &Thread" of the listing's popup: each reply right under the message it answers, one
// indent step deeper; the rest keep their order.
void SortByThread(AppContext& ctx);

}  // namespace vm
