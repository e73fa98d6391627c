// Reply chains by the control lines "\x01MSGID:" and "\x01REPLY:" of the texts: the original
// a message answers, the messages that answer it, and a listing ordered by thread.
#pragma once

#include <string>
#include <string_view>

#include "model/app_context.h"

namespace vm {

struct ThreadIds {
    std::string msgid;  // normalised: blanks trimmed and single, letters in lower case
    std::string reply;
};

// The MSGID and REPLY of a message text (the bytes of `.dat` from its offset): the control
// lines before its first line of text. Lines end at CR, CR LF or LF.
ThreadIds ReadThreadIds(std::string_view text);

// "Go to &Original": shows the message of the packet whose MSGID the selected message's REPLY
// names, in its own area's listing, or in the listing on screen when that holds it. False
// (with a word in `Secondo`) when the packet has no such message.
bool GoToOriginal(AppContext& ctx);
// "&Replies": the messages of the packet whose REPLY names the selected message's MSGID, listed
// under the packet's Search Results node. False (with a word in `Secondo`) when none.
bool ListReplies(AppContext& ctx);
// "Sort by &Thread" of the listing's popup: each reply right under the message it answers, one
// indent step deeper; the rest keep their order.
void SortByThread(AppContext& ctx);

}  // namespace vm
