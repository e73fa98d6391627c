// The one reader of a message's text: the bytes its header names in the packet's .dat file,
// cut into lines, with the code page the text is written in. The viewer (both views), the
// sender's address, printing, saving, quoting and forwarding all take a text from here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bbs_screen.h"
#include "model/app_context.h"
#include "model/keys.h"

namespace vm {

struct MessageText {
    std::vector<std::string> lines;  // bytes in `codePage`, without line ends
    const char* codePage = nullptr;
};

// Lines ended by CR, CR LF or LF; a line end at the very end makes no empty line after it.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of bytes [offset, offset + length) of `dat`, clamped to the file, without the
// blank a door puts in front of every text. Nothing of a neighbouring text, whatever its line
// ends; no lines for a missing file.
std::vector<std::string> ReadTextAt(const std::filesystem::path& dat, long long offset,
                                    long long length);

// The text of a message of the open packet, in the page its CHRS line names or else the
// BBS's.
MessageText ReadMessageText(const AppContext& ctx, const MessageRef& key);
// A waiting message file of the outbox, in the page its CHRS line names or else the BBS's;
// nothing when the file cannot be read.
std::optional<MessageText> ReadMessageFile(const AppContext& ctx,
                                           const std::filesystem::path& file);

// A line carrying the character 1: a kludge for mail software, not text written by a person.
bool IsControlLine(std::string_view line);
// A kludge by its form: Ctrl-A, a word of capitals and a colon or blank ("^AMSGID:",
// "^ATZUTC 0100"), or "^AVia ". A line of text with Synchronet's Ctrl-A colour codes is none.
bool IsKludgeLine(std::string_view line);

// The screen of a text in the BBS's colours, its kludges left out, drawn with the families of
// `allowed` that it uses; nothing for a text without colour codes, or of more than a megabyte
// (shown as text).
std::optional<BbsScreen> DrawnScreen(const std::vector<std::string>& lines,
                                     const ColourCodes& allowed);
// The lines of a text in the BBS's colours as the screen shows them, for quoting, printing and
// saving: its kludges first, as they were, then the characters drawn, without the codes. A
// text without colour codes (or with those switched off) comes back as it is.
std::vector<std::string> WithoutColourCodes(const std::vector<std::string>& lines,
                                            const ColourCodes& allowed);
// The same, for the screen DrawnScreen made of `lines`.
std::vector<std::string> WithoutColourCodes(const std::vector<std::string>& lines,
                                            const BbsScreen& screen);

// The sender's address a MSGID control line gives ("1:234/56.7@fidonet"), or nothing when
// the line is none or its first word is no FidoNet address.
std::optional<std::string> MsgidAddress(std::string_view line);
// A message's place in a reply chain: its MSGID and the MSGID its REPLY answers.
struct ThreadIds {
    std::string msgid;  // normalised: blanks trimmed and single, letters in lower case
    std::string reply;
};
// One line of the control block that opens a text: takes the first MSGID and REPLY into
// `ids`. False when the line is text, which ends the block (blank lines do not).
bool TakeThreadLine(std::string_view line, ThreadIds& ids);
// The ids of the control block among the lines of a text.
ThreadIds ThreadIdsOf(const std::vector<std::string>& lines);

// The first MSGID's address among the lines.
std::optional<std::string> SenderAddressOf(const std::vector<std::string>& lines);
// The sender's address of a message without a MSGID: the origin zone, net and node of its
// header, with the point of its "\x01FMPT" line; nothing when the header names none.
std::optional<std::string> OriginAddressOf(long zone, long net, long node,
                                           const std::vector<std::string>& lines);

}  // namespace vm
