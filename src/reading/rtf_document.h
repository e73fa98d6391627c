// The rich-text documents of the message pane `messaggio` and the information pane `Info`,
// built to the byte, so that every pane of the program shows the same formatting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/rtf_text.h"

namespace vm {

// A font size in points as twice the points with the fraction dropped (9.75 gives 19).
int HalfPoints(double points);

// `Info` for a BBS row. Names are raw field texts; they are escaped here.
std::string BbsInfoDocument(const std::string& fontName, int halfPoints, std::string_view sysop,
                            std::string_view login, std::string_view alias);

// The sender block that a MSGID line puts in front of the message facts, naming the sender's
// address.
std::string MsgidHeaderBlock(std::string_view address);

// Body lines of a message in the extended view (raw line in, escaped lines appended).
// Quotes are lines with ">" in their first 10 characters, taglines begin with "...", any
// other line is broken every 80 characters (whole UTF-8 characters when `utf8`).
void AppendMessageLine(std::string& body, std::string_view line, bool utf8 = false);
// The same for a waiting reply: quotes have ">" in their first 6 characters and are broken at
// 80, plain lines are never broken.
void AppendReplyLine(std::string& body, std::string_view line, bool utf8 = false);
// The lines of plain text the message pane shows for one line of a waiting message: none for
// a control line in the extended view, several for a long quote there.
std::vector<std::string> ShownReplyLines(std::string_view line, bool extended, bool utf8 = false);

// `messaggio` for a message and for a reply, around the appended body lines.
std::string MessageDocument(const std::string& fontName, int halfPoints, const std::string& body);
std::string ReplyDocument(const std::string& fontName, int halfPoints, const std::string& body);

// What `Info` tells of a message beyond its sender's address, date and area: the header's own
// fields and its attributes (raw bytes; escaped here).
struct MessageInfoExtras {
    std::string_view from, address, to, subject, flags;
};

// `Info` for a message: the header block (already built, may be empty), the date text and the
// area title (raw; escaped here). With `extras`, the sender's name leads the From block (its
// address under it), To and Subject follow it and Flags close the document when there are any;
// every label starts its line.
std::string MessageInfoDocument(const std::string& fontName, int halfPoints,
                                const std::string& headerBlock, std::string_view date,
                                std::string_view areaTitle, const MessageInfoExtras& extras = {});

// `Info` for a reply: the destination address (empty when the net is 0), the date as shown
// and the area name (raw; escaped here).
std::string ReplyInfoDocument(const std::string& fontName, int halfPoints, std::string_view address,
                              std::string_view date, std::string_view areaName);

}  // namespace vm
