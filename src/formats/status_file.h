// The message status file `<base>.Exp` of a packet: one line per area, "<area>=<codes>", one
// mark code per message of the area in index order. Everything here works on the file's bytes,
// so the listings that read marks and the writer that rewrites lines share one reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

enum class MarkCode : char { Unread = '0', Read = '1', Replied = '2', Forwarded = '3' };

// The marks of an area in a status file's bytes: the text after "=" of the first line whose
// area number has the numeric value `area`; nullopt when there is none.
std::optional<std::string> FindAreaMarks(const std::string& statusFileBytes, long area);

// The mark of the message at `position` (from 1) of an area's marks: "1", "2", "3" are Read,
// Replied, Forwarded; any other character, a position past the end or no line is Unread.
MarkCode MarkAt(const std::optional<std::string>& marks, long position);

// An area's unread count for the area listing: the messages of its total whose mark (MarkAt)
// is Unread; never below 0 or above the total.
long UnreadCount(const std::optional<std::string>& marks, long total);

// An area's marks with every message of its total read: Unread (and anything that reads as
// Unread) becomes Read, Replied and Forwarded stay; marks past the total stay as they are.
std::string MarksAllRead(const std::optional<std::string>& marks, long total);

// The area number of a status line: the leading number before "=", blanks in front skipped.
// A line without "=" belongs to no area.
std::optional<long> StatusLineArea(std::string_view line);

// The lines of a status file; CR LF, a lone CR or a lone LF end a line.
std::vector<std::string> SplitStatusLines(std::string_view bytes);
// Lines back to bytes, each ended by CR LF.
std::string JoinStatusLines(const std::vector<std::string>& lines);

// The area listing's rewrite: the first line of `area` becomes "<area>=<codes>" and any later
// line of the area goes; every other line, empty ones included, stays; without such a line
// one is added at the end.
std::string ReplaceAreaMarks(const std::string& statusFileBytes, long area,
                             const std::string& codes);

// The Personal Messages listing's rewrite of one message: the area's first line is extended
// with "0" up to `position` and its code at `position` (from 1) replaced, and any later line of
// the area goes; empty lines are dropped; an area without a line gets one at the end.
std::string SetMessageMark(const std::string& statusFileBytes, long area, long position,
                           MarkCode code);

struct MessageMark {
    long area = 0;
    long position = 0;  // from 1; others change nothing
    MarkCode code = MarkCode::Unread;
};

// SetMessageMark for every mark in turn, in one pass over the file: the same bytes as the
// marks set one after the other, in time linear in the file and the marks. Areas without a
// line get theirs at the end in the order the marks first name them.
std::string SetMessageMarks(std::string_view statusFileBytes,
                            const std::vector<MessageMark>& marks);

}  // namespace vm
