// QWK mail packets and REP reply packets as doors write and read them: CONTROL.DAT, DOOR.ID,
// TOREADER.EXT, the 128-byte blocks of MESSAGES.DAT and of a REP's <id>.MSG, the texts' line
// separators and leading kludge lines, and Synchronet's HEADERS.DAT. Every parser takes any
// bytes: a damaged file reads as what can be made of it, never as a fault.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

inline constexpr std::size_t kQwkBlockSize = 128;
// Conference numbers are a 16-bit word in every header.
inline constexpr long kQwkHighestConference = 65535;

struct QwkConference {
    long number = 0;
    std::string name;  // CP437 bytes, trailing blanks cut
};

struct QwkControl {
    std::string bbsName, city, phone, sysop;
    std::string bbsId;     // line 5 after the comma, up to a blank, at most 8 characters
    std::string created;   // line 6 as written
    std::string userName;  // line 7
    std::vector<QwkConference> conferences;
    std::string welcomeFile, newsFile, goodbyeFile;
};

// Lines end in CR LF or LF; a file that ends early keeps what it had. The conference count of
// line 11 (conferences less one) bounds the pairs read, which stop at the first number line
// that is no number.
QwkControl ParseControlDat(std::string_view bytes);

struct QwkDoorId {
    std::string door, version, system;
    std::string controlName;                // the To of control messages; empty when none
    std::vector<std::string> controlTypes;  // upper case
    bool mixedCase = false;
    bool greek = false;  // GreekQWK: 0x0C ends the lines of a text
    bool Accepts(std::string_view type) const;
};
// `KEY = value` lines in any order, spaces around `=` or none, keys in any case.
QwkDoorId ParseDoorId(std::string_view bytes);

struct QwkToReader {
    std::string alias;
    std::map<long, std::string> areaFlags;  // AREA lines: conference to its flag letters
};
QwkToReader ParseToReaderExt(std::string_view bytes);

// The fields of one HEADERS.DAT section in file order; keys may repeat.
using QwkFields = std::vector<std::pair<std::string, std::string>>;
// The first value of `key` (case ignored); nothing when the section lacks it.
std::optional<std::string> QwkField(const QwkFields& fields, std::string_view key);
// Sections by the byte offset of their message's header block (the section name in hex);
// sections whose name is no hex number are skipped. `Key: value` and `Key = value` both
// split at the first of ':' and '='.
std::map<std::uint64_t, QwkFields> ParseHeadersDat(std::string_view bytes);

struct QwkHeader {
    char status = ' ';
    long number = 0;                 // in a REP: the conference
    std::string date;                // MM-DD-YY as written
    std::string time;                // HH:MM
    std::string to, from, subject;   // trailing blanks and NULs cut
    long reference = 0;              // the number of the message answered; 0 none
    long blocks = 0;                 // including the header; -1 when the field is no number
    unsigned conference = 0;         // the word at 123
    bool oneByteConference = false;  // byte 124 is a blank: an old door's byte-wide number
    bool IsPrivate() const { return status == '*' || status == '+'; }
};
QwkHeader ParseQwkHeader(std::string_view block);  // shorter input reads as blank-filled

// A message of MESSAGES.DAT: its header and where its text lies in the file.
struct QwkMessageSpan {
    std::uint64_t offset = 0;  // of the header block
    QwkHeader header;
    std::uint64_t textOffset = 0;
    std::uint64_t textLength = 0;  // cut at the end of the file
};
// Every readable message after the first block, in file order. A block whose status is no
// printable character or whose count is no number of at least 2 is skipped 128 bytes at a
// time, so a damaged header costs one block, not the rest of the packet.
// `step`, when given, hears the offset reached after each message.
std::vector<QwkMessageSpan> WalkQwkMessages(std::string_view messagesDat,
                                            const std::function<void(std::uint64_t)>& step = {});

// A text's lines: 0xE3 (0x0C in GreekQWK) and LF end a line, a CR before LF is dropped, UTF-8
// texts break at LF only; NULs read as blanks and trailing blank lines are dropped.
std::vector<std::string> SplitQwkText(std::string_view text, bool utf8, bool greek);

// The kludge block at the top of a text: QWKE's To:/From:/Subject:, PCBoard's @SUBJECT:, and
// Synchronet's @MSGID:, @REPLY: and other `@Word:` lines.
struct QwkKludges {
    std::string to, from, subject;
    std::string msgid, reply;
    std::string chrs;  // the page an @CHRS: or @CHARSET: line names
};
// Removes the block (and one empty line after it) from `lines` and returns its values.
QwkKludges TakeQwkKludges(std::vector<std::string>& lines);

// MM-DD-YY and HH:MM of a header to the year (YY < 70 is 20YY) and fields; nothing when the
// date is no date.
struct QwkDate {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
std::optional<QwkDate> ParseQwkDate(std::string_view date, std::string_view time);
// Synchronet's WhenWritten: "YYYYMMDDhhmmss" (separators allowed), a zone and a code after.
std::optional<QwkDate> ParseWhenWritten(std::string_view value);

// A reply as a REP holds it.
struct RepMessage {
    bool isPrivate = false;
    long conference = 0;
    std::string date, time;  // MM-DD-YY, HH:MM
    std::string to, from, subject;
    long reference = 0;
    std::vector<std::string> lines;  // the whole text, kludge lines included
};
// The first block of <id>.MSG: the BBS id, blank-padded.
std::string RepFirstBlock(std::string_view bbsId);
// One reply's blocks: the header (fields cut to 25 bytes) and its text, each line followed by
// 0xE3 (LF in a UTF-8 text), blank-padded to the block.
std::string SerializeRepMessage(const RepMessage& message, bool utf8);
// A REP's <id>.MSG: its BBS id and replies. Nothing when it holds not even the first block.
// The conference is the number field, or the word where the field is blank.
struct ParsedRep {
    std::string bbsId;
    std::vector<RepMessage> messages;
};
std::optional<ParsedRep> ParseRepMsg(std::string_view bytes, bool utf8);

}  // namespace vm
