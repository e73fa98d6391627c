/*
 * Reads the files of a QWK packet and both reads and writes the messages of a reply file. The text
 * files are cut into lines and taken by position or by key, while message files are walked in
 * 128-byte blocks, each message being a header block followed by its text blocks. WalkQwkMessages
 * finds the messages and ParseQwkHeader decodes their headers; SplitQwkText then makes lines of
 * the text, from which TakeQwkKludges can remove the leading header lines. The reply reader uses
 * the same walk, so the header the reply writer builds must match its offsets.
 */
#include "formats/qwk.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "formats/codecs.h"

namespace vm {

namespace {

constexpr char kLineEnd = '\xE3';
constexpr char kGreekLineEnd = '\x0C';

// The sizes are compared first, since std::equal reads as many bytes of `b` as `a` has. The casts
// keep bytes above 127 from reaching tolower as negative values.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsNoCase(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && EqualNoCase(text.substr(0, head.size()), head);
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the argument, so the text behind it must outlive it.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Lines of a text file: CR LF or LF ends a line, trailing blanks and CRs are cut.
std::vector<std::string_view> TextLines(std::string_view bytes) {
    // The lines are views into `bytes`. A line end at the very end of the file adds no empty line
    // after it.
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// A decimal number with blanks around it; nothing for anything else (an empty field too).
std::optional<long> Number(std::string_view field) {
    field = Trim(field);
    // Nine digits at most, so the value fits even a 32-bit long. Signs are refused by the digit
    // test below.
    if (field.empty() || field.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A header field: its bytes up to the width, trailing blanks and NULs cut.
std::string HeaderText(std::string_view block, std::size_t offset, std::size_t width) {
    if (offset >= block.size()) return {};
    std::string_view field = block.substr(offset, width);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
    return std::string(field);
}

// A field of a written header: the text cut to `width` bytes, blank-padded.
std::string Blank(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Cuts a UTF-8 text to at most `width` bytes without splitting a character.
std::string_view CutUtf8(std::string_view text, std::size_t width, bool utf8) {
    if (text.size() <= width) return text;
    // text[cut] is the first byte left out. If it continues a character, the cut moves back to
    // that character's first byte: with a two-byte character at 24 and 25 and a width of 25, 24
    // bytes remain.
    std::size_t cut = width;
    if (utf8)
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

bool IsKludgeWord(std::string_view line, std::string_view& value, std::string& key) {
    // `@Word:` with a word of letters, digits and dashes.
    if (line.empty() || line[0] != '@') return false;
    const auto colon = line.find(':');
    // A colon at index 1 would mean an empty word. The first colon ends the word, so the value may
    // hold more of them.
    if (colon == std::string_view::npos || colon < 2) return false;
    for (char c : line.substr(1, colon - 1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    key = Upper(line.substr(1, colon - 1));
    value = Trim(line.substr(colon + 1));
    return true;
}

}  // namespace

QwkControl ParseControlDat(std::string_view bytes) {
    QwkControl c;
    const auto lines = TextLines(bytes);
    // Lines past the end read as empty, so a short file leaves its later fields blank instead of
    // failing.
    const auto line = [&](std::size_t i) -> std::string {
        return i < lines.size() ? std::string(lines[i]) : std::string();
    };
    c.bbsName = line(0);
    c.city = line(1);
    c.phone = line(2);
    c.sysop = line(3);
    // The longest tail comes first: " Sysop" tried earlier would leave the comma of "X, Sysop"
    // behind. A line that is nothing but the tail is kept.
    for (std::string_view tail : {", Sysop", " Sysop", ",Sysop"}) {
        if (c.sysop.size() > tail.size() &&
            EqualNoCase(std::string_view(c.sysop).substr(c.sysop.size() - tail.size()), tail)) {
            c.sysop.resize(c.sysop.size() - tail.size());
            break;
        }
    }
    const std::string serial = line(4);
    // The id is what follows the first comma, up to a blank and at most 8 bytes: "00012,MYBOARD"
    // gives "MYBOARD". Without a comma it stays empty.
    if (const auto comma = serial.find(','); comma != std::string::npos) {
        std::string_view id = Trim(std::string_view(serial).substr(comma + 1));
        id = id.substr(0, std::min(id.find(' '), std::size_t{8}));
        c.bbsId = std::string(id);
    }
    c.created = line(5);
    c.userName = line(6);
    std::size_t at = 10;
    const auto declared = at < lines.size() ? Number(lines[at]) : std::nullopt;
    ++at;
    // The file gives the count less one, so 0 still means one conference and 5 means six. An
    // unreadable count reads none.
    const long pairs = declared ? *declared + 1 : 0;
    for (long i = 0; i < pairs && at < lines.size(); ++i) {
        const auto number = Number(lines[at]);
        // `at` stays on the line that is no number, so that line is then taken as the welcome
        // file's name.
        if (!number) break;
        QwkConference conference;
        conference.number = *number;
        conference.name = line(at + 1);
        c.conferences.push_back(std::move(conference));
        at += 2;
    }
    c.welcomeFile = line(at);
    c.newsFile = line(at + 1);
    c.goodbyeFile = line(at + 2);
    return c;
}

bool QwkDoorId::Accepts(std::string_view type) const {
    return std::any_of(controlTypes.begin(), controlTypes.end(),
                       [&](const std::string& t) { return EqualNoCase(t, type); });
}

QwkDoorId ParseDoorId(std::string_view bytes) {
    QwkDoorId d;
    for (std::string_view line : TextLines(bytes)) {
        line = Trim(line);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            if (EqualNoCase(line, "GREEKQWK")) d.greek = true;
            continue;
        }
        // A repeated key keeps its last value, except CONTROLTYPE, whose values are collected for
        // Accepts.
        const std::string key = Upper(Trim(line.substr(0, eq)));
        const std::string value(Trim(line.substr(eq + 1)));
        if (key == "DOOR")
            d.door = value;
        else if (key == "VERSION")
            d.version = value;
        else if (key == "SYSTEM")
            d.system = value;
        else if (key == "CONTROLNAME")
            d.controlName = value;
        else if (key == "CONTROLTYPE")
            d.controlTypes.push_back(Upper(value));
        else if (key == "MIXEDCASE")
            d.mixedCase = EqualNoCase(value, "YES");
    }
    return d;
}

QwkToReader ParseToReaderExt(std::string_view bytes) {
    QwkToReader t;
    for (std::string_view line : TextLines(bytes)) {
        line = Trim(line);
        const auto space = line.find(' ');
        const std::string word = Upper(line.substr(0, space));
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space + 1));
        if (word == "ALIAS") {
            t.alias = std::string(rest);
        } else if (word == "AREA") {
            // An area without flags still gets an entry, with an empty text; a line whose area is
            // no number is skipped.
            const auto gap = rest.find(' ');
            if (const auto number = Number(rest.substr(0, gap)))
                t.areaFlags[*number] = gap == std::string_view::npos
                                           ? std::string()
                                           : std::string(Trim(rest.substr(gap)));
        }
    }
    return t;
}

// With duplicate keys the first one in the list wins.
std::optional<std::string> QwkField(const QwkFields& fields, std::string_view key) {
    for (const auto& [k, v] : fields)
        if (EqualNoCase(k, key)) return v;
    return std::nullopt;
}

std::map<std::uint64_t, QwkFields> ParseHeadersDat(std::string_view bytes) {
    std::map<std::uint64_t, QwkFields> sections;
    // Points into the map, whose elements stay in place as others are added. Null means that lines
    // are skipped until the next usable section header.
    QwkFields* current = nullptr;
    for (std::string_view line : TextLines(bytes)) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';') continue;
        if (trimmed.front() == '[') {
            // Cleared before the name is checked, so the lines under a malformed header don't land
            // in the section before it.
            current = nullptr;
            const auto close = trimmed.find(']');
            if (close == std::string_view::npos) continue;
            const std::string_view name = Trim(trimmed.substr(1, close - 1));
            // Fifteen hex digits are 60 bits, so the offset below cannot overflow.
            if (name.empty() || name.size() > 15) continue;
            std::uint64_t offset = 0;
            bool hex = true;
            for (char c : name) {
                const int digit =
                    std::isdigit(static_cast<unsigned char>(c))
                        ? c - '0'
                        : (std::isxdigit(static_cast<unsigned char>(c))
                               ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                               : -1);
                if (digit < 0) {
                    hex = false;
                    break;
                }
                // "1A80" builds up as 1, 26, 424, 6784.
                offset = offset * 16 + static_cast<std::uint64_t>(digit);
            }
            // A section named twice gathers the fields of both in one list.
            if (hex) current = &sections[offset];
            continue;
        }
        if (!current) continue;
        // Whichever of ':' and '=' comes first splits the line, so the value may contain either. A
        // line with no key before it is skipped.
        const auto split = trimmed.find_first_of(":=");
        if (split == std::string_view::npos || split == 0) continue;
        current->emplace_back(std::string(Trim(trimmed.substr(0, split))),
                              std::string(Trim(trimmed.substr(split + 1))));
    }
    return sections;
}

QwkHeader ParseQwkHeader(std::string_view block) {
    // Filling a short block with blanks keeps the fixed offsets below within range and lets absent
    // fields read as empty.
    std::string padded(block.substr(0, kQwkBlockSize));
    padded.resize(kQwkBlockSize, ' ');
    QwkHeader h;
    h.status = padded[0];
    h.number = Number(std::string_view(padded).substr(1, 7)).value_or(0);
    h.date = HeaderText(padded, 8, 8);
    h.time = HeaderText(padded, 16, 5);
    h.to = HeaderText(padded, 21, 25);
    h.from = HeaderText(padded, 46, 25);
    h.subject = HeaderText(padded, 71, 25);
    h.reference = Number(std::string_view(padded).substr(108, 8)).value_or(0);
    // An unreadable count becomes -1, which WalkQwkMessages rejects along with 0 and 1.
    h.blocks = Number(std::string_view(padded).substr(116, 6)).value_or(-1);
    // Low byte first: bytes 0x2C 0x01 give 44 + 256 = 300.
    h.conference = static_cast<unsigned char>(padded[123]) |
                   (static_cast<unsigned>(static_cast<unsigned char>(padded[124])) << 8);
    // A blank high byte is reported apart because `conference` still counts it, as 32 * 256 =
    // 8192.
    h.oneByteConference = padded[124] == ' ';
    return h;
}

std::vector<QwkMessageSpan> WalkQwkMessages(std::string_view dat,
                                            const std::function<void(std::uint64_t)>& step) {
    std::vector<QwkMessageSpan> messages;
    // The first block of the file is not a message, so the walk starts after it.
    std::uint64_t at = kQwkBlockSize;
    while (at + kQwkBlockSize <= dat.size()) {
        const std::string_view block = dat.substr(at, kQwkBlockSize);
        const auto status = static_cast<unsigned char>(block[0]);
        QwkHeader header = ParseQwkHeader(block);
        // The count includes the header block, so a message has at least 2. A block that cannot be
        // a header is passed over singly, which lets the walk find the next message after damaged
        // data.
        if (status < 0x20 || status > 0x7E || header.blocks < 2) {
            at += kQwkBlockSize;
            continue;
        }
        QwkMessageSpan span;
        span.offset = at;
        span.textOffset = at + kQwkBlockSize;
        // A count of 3 means 256 bytes of text. When the file ends sooner, the length is cut to
        // what is there.
        const std::uint64_t want = static_cast<std::uint64_t>(header.blocks - 1) * kQwkBlockSize;
        span.textLength = std::min<std::uint64_t>(want, dat.size() - span.textOffset);
        span.header = std::move(header);
        // Worked out before `span` is moved into the list, as its fields shouldn't be relied on
        // afterwards.
        const bool truncated = span.textOffset + want > dat.size();
        const std::uint64_t next = span.textOffset + want;
        messages.push_back(std::move(span));
        if (truncated) break;  // the last message there is, cut at the end of the file
        at = next;
        // Gets the offset just past the message; the call is skipped for a message cut short by
        // the end of the file.
        if (step) step(at);
    }
    return messages;
}

std::vector<std::string> SplitQwkText(std::string_view text, bool utf8, bool greek) {
    std::vector<std::string> lines;
    std::string line;
    const char separator = greek ? kGreekLineEnd : kLineEnd;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // In UTF-8 the byte 0xE3 can begin a character, so there only LF ends a line. In other
        // texts both LF and the separator do.
        if (c == '\n' || (!utf8 && c == separator)) {
            if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string has unspecified content, so it is emptied before reuse.
            line.clear();
            continue;
        }
        // NULs become blanks, so NUL padding is dropped with the blank lines at the end.
        line += c == '\0' ? ' ' : c;
    }
    // What follows the last separator is usually the block's padding; the loop below removes it,
    // together with any blank lines that ended the message itself.
    lines.push_back(std::move(line));
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos)
        lines.pop_back();
    return lines;
}

// Takes lines from the top until one is neither To:, From:, Subject: nor an `@Word:` line. Unknown
// `@` words are removed too, without being stored. A repeated plain line overwrites the earlier
// value, while an `@` line fills a field only if it is still empty.
QwkKludges TakeQwkKludges(std::vector<std::string>& lines) {
    QwkKludges k;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::string key;
        std::string_view value;
        if (StartsNoCase(line, "To:")) {
            k.to = std::string(Trim(line.substr(3)));
        } else if (StartsNoCase(line, "From:")) {
            k.from = std::string(Trim(line.substr(5)));
        } else if (StartsNoCase(line, "Subject:")) {
            k.subject = std::string(Trim(line.substr(8)));
        } else if (IsKludgeWord(line, value, key)) {
            if (key == "MSGID" && k.msgid.empty())
                k.msgid = std::string(value);
            else if (key == "REPLY" && k.reply.empty())
                k.reply = std::string(value);
            else if (key == "SUBJECT" && k.subject.empty())
                k.subject = std::string(value);
            else if ((key == "CHRS" || key == "CHARSET") && k.chrs.empty())
                k.chrs = std::string(value);
        } else {
            break;
        }
    }
    // One blank line after the header lines goes with them. If there were none, a leading blank
    // line belongs to the message and stays.
    if (i > 0 && i < lines.size() && Trim(lines[i]).empty()) ++i;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i));
    return k;
}

std::optional<QwkDate> ParseQwkDate(std::string_view date, std::string_view time) {
    if (date.size() < 8) return std::nullopt;
    const auto month = Number(date.substr(0, 2));
    const auto day = Number(date.substr(3, 2));
    const auto year = Number(date.substr(6, 2));
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    QwkDate d;
    // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
    d.year = static_cast<int>(*year < 70 ? 2000 + *year : 1900 + *year);
    d.month = static_cast<int>(*month);
    d.day = static_cast<int>(*day);
    // A missing or unreadable time doesn't spoil the date; the time fields just keep their
    // defaults.
    if (time.size() >= 5) {
        const auto hour = Number(time.substr(0, 2));
        const auto minute = Number(time.substr(3, 2));
        if (hour && minute && *hour < 24 && *minute < 60) {
            d.hour = static_cast<int>(*hour);
            d.minute = static_cast<int>(*minute);
        }
    }
    return d;
}

std::optional<QwkDate> ParseWhenWritten(std::string_view value) {
    // Collects the digits across the separators, so "2026-12-22T10:00:00" and "20261222100000"
    // read alike.
    std::string digits;
    for (char c : Trim(value)) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == '-' || c == ':' || c == 'T')
            continue;
        else
            break;
        // Stopping at the seconds keeps the digits of a zone offset behind them out of the date.
        if (digits.size() == 14) break;
    }
    if (digits.size() < 12) return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t n) {
        // Number cannot come back empty here: each slice is 2 or 4 characters of a text that holds
        // only digits.
        return static_cast<int>(*Number(std::string_view(digits).substr(at, n)));
    };
    QwkDate d{part(0, 4), part(4, 2),  part(6, 2),
              part(8, 2), part(10, 2), digits.size() >= 14 ? part(12, 2) : 0};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59)
        return std::nullopt;
    return d;
}

std::string RepFirstBlock(std::string_view bbsId) {
    return Blank(Upper(bbsId), kQwkBlockSize);
}

// Builds the text first, because the header must state how many blocks it fills.
std::string SerializeRepMessage(const RepMessage& m, bool utf8) {
    std::string text;
    for (const std::string& line : m.lines) {
        text += line;
        text += utf8 ? '\n' : kLineEnd;
    }
    // A message without lines still gets one line end, so it fills a text block and its count
    // reaches the 2 that WalkQwkMessages asks for.
    if (m.lines.empty()) text += utf8 ? '\n' : kLineEnd;
    // Rounds up to whole blocks: 130 bytes give (130 + 127) / 128 = 2, and the text is
    // blank-filled to 256.
    const std::size_t textBlocks = (text.size() + kQwkBlockSize - 1) / kQwkBlockSize;
    text.resize(textBlocks * kQwkBlockSize, ' ');

    // The pieces must add up to 128 bytes in this order, since ParseQwkHeader reads them by
    // offset: "to" at 21, "from" at 46, "subject" at 71, reference at 108, block count at 116,
    // conference bytes at 123.
    std::string h;
    h += m.isPrivate ? '*' : ' ';
    h += Blank(std::to_string(m.conference), 7);
    h += Blank(m.date, 8);
    h += Blank(m.time, 5);
    h += Blank(CutUtf8(m.to, 25, utf8), 25);
    h += Blank(CutUtf8(m.from, 25, utf8), 25);
    h += Blank(CutUtf8(m.subject, 25, utf8), 25);
    h += std::string(12, ' ');
    // No reference is written as blanks, which ParseQwkHeader reads back as 0.
    h += Blank(m.reference > 0 ? std::to_string(m.reference) : std::string(), 8);
    h += Blank(std::to_string(textBlocks + 1), 6);
    h += '\xE1';
    // These two bytes carry the low 16 bits of the number, low byte first; the decimal field at
    // offset 1 carries it as text.
    h += static_cast<char>(m.conference & 0xFF);
    h += static_cast<char>((m.conference >> 8) & 0xFF);
    h += "   ";
    return h + text;
}

std::optional<ParsedRep> ParseRepMsg(std::string_view bytes, bool utf8) {
    if (bytes.size() < kQwkBlockSize) return std::nullopt;
    ParsedRep rep;
    std::string_view id = bytes.substr(0, kQwkBlockSize);
    // The explicit length of 2 keeps the NUL in the search set; taken as a plain C string it would
    // end after the blank.
    id = Trim(id.substr(0, id.find_first_of(std::string_view(" \0", 2))));
    rep.bbsId = std::string(id);
    for (const QwkMessageSpan& span : WalkQwkMessages(bytes)) {
        const std::string_view header = bytes.substr(span.offset, kQwkBlockSize);
        RepMessage m;
        m.isPrivate = span.header.IsPrivate();
        // In a reply the field at offset 1 holds the conference, not a message number. The
        // two-byte field serves when that one is unreadable.
        const auto field = Number(header.substr(1, 7));
        m.conference = field ? *field : static_cast<long>(span.header.conference);
        m.date = span.header.date;
        m.time = span.header.time;
        m.to = span.header.to;
        m.from = span.header.from;
        m.subject = span.header.subject;
        m.reference = span.header.reference;
        // `utf8` must be the value the messages were written with, since it decides which byte
        // ends a line.
        m.lines = SplitQwkText(bytes.substr(span.textOffset, span.textLength), utf8, false);
        rep.messages.push_back(std::move(m));
    }
    return rep;
}

}  // namespace vm
