/*
 * Builds the INF, MIX, FTI and DAT bytes of a packet in passes over one vector of messages. The
 * first pass merges each message's header block with its HEADERS.DAT section and kludge lines and
 * adds areas for conferences not yet listed; the second links replies by reference number. Only
 * then are the records written, area by area, since the area list must be complete and the ids
 * settled. FTI records and long headers both find a text by its offset in the DAT. Two line-based
 * text formats, each with a writer and a parser, carry the long headers and the facts about the
 * door.
 */
#include "formats/qwk_convert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/qwk.h"

namespace vm {

namespace {

// The area flags of the INF records the compose form reads.
constexpr unsigned kScanned = 1, kUseAlias = 2, kAnyName = 4, kMayPost = 32, kNoPrivate = 64,
                   kOnlyPrivate = 128;
constexpr unsigned kFtiPrivate = 1;

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// `width` must be at least 1. A longer text loses its end without notice, at a byte rather than a
// character, so text that may be UTF-8 goes through Cut instead.
std::string Field(std::string_view text, std::size_t width) {
    // NUL-ended: a field holds at most width - 1 bytes of text.
    return PadField(text.substr(0, width - 1), width);
}

// A field's text cut to what it holds without splitting a UTF-8 character.
std::string Cut(std::string_view text, std::size_t width, bool utf8) {
    std::size_t n = std::min(text.size(), width - 1);
    // text[n] is the first byte dropped. While it is a continuation byte the cut falls inside a
    // character, so n moves back to that character's lead byte. With width 36, a two-byte
    // character at bytes 34 and 35 gives n = 34 and is dropped whole.
    if (utf8 && n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return PadField(text.substr(0, n), width);
}

// Gives "05 Mar 24  14:07:00", 19 characters, which with its NUL fills the 20-byte date field
// exactly. The remainders keep each number to two digits, so the columns stay in place. Expects a
// month of at least 1.
std::string FtiDate(const QwkDate& d) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[32];
    std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", d.day % 100,
                  kMonths[(d.month - 1) % 12], d.year % 100, d.hour % 100, d.minute % 100,
                  d.second % 100);
    return text;
}

// One message between reading and writing. The fields stay in the message's own encoding until the
// records are written, since UTF-8 ones are converted to the BBS's page only there.
struct Message {
    long conference = 0;
    QwkHeader header;
    std::string to, from, subject;  // long forms, in the message's own bytes
    std::string date;               // the FTI form
    std::string msgid, reply;
    std::string chrs;  // the page a kludge or HEADERS.DAT names, as written
    bool utf8 = false;
    std::string body;  // the lines of the text, each ended by CR LF
};

std::string LocalId(long conference, long number) {
    return std::to_string(conference) + "." + std::to_string(number) +
           std::string(kQwkLocalIdSuffix);
}

// Starts from scanned and may post (33) and lets the letters of the AREA line change that. Case
// matters: capitals set the rules of the area, while small a, p or g keep it scanned. "aO" gives
// 33 + 64 = 97.
unsigned AreaFlags(long number, std::string_view qwkeFlags, bool qwke) {
    unsigned flags = kScanned | kMayPost;
    if (number == 0) flags |= kOnlyPrivate;  // the e-mail conference of Synchronet and Enigma
    if (qwke) {
        if (qwkeFlags.find('R') != std::string_view::npos) flags &= ~kMayPost;
        if (qwkeFlags.find('P') != std::string_view::npos) flags |= kOnlyPrivate;
        // Comes after P and the conference 0 rule, and so wins over both: the area ends with
        // no-private set and only-private cleared, never with the two together.
        if (qwkeFlags.find('O') != std::string_view::npos)
            flags = (flags & ~kOnlyPrivate) | kNoPrivate;
        if (qwkeFlags.find('H') != std::string_view::npos) flags |= kUseAlias;
        if (qwkeFlags.find('A') != std::string_view::npos) flags |= kAnyName;
        // An area with no flags at all stays scanned; one that has letters but none of a, p and g
        // does not.
        if (qwkeFlags.find_first_of("apg") == std::string_view::npos && !qwkeFlags.empty())
            flags &= ~kScanned;
    }
    return flags;
}

}  // namespace

QwkImage ConvertQwkPacket(const QwkPacketFiles& files, const char* codePage,
                          const QwkProgress& progress) {
    // Maps a step of one phase onto its slice of the whole: 50 of 200 in the phase from 10 to 70
    // reports 10 + 60 * 50 / 200 = 25. Multiplying before dividing keeps the integer result from
    // sticking at 0. An empty phase reports nothing, which also avoids dividing by zero.
    const auto tell = [&](std::size_t done, std::size_t of, int from, int to) {
        if (progress && of > 0) progress(from + static_cast<int>((to - from) * done / of));
    };
    const QwkControl control = ParseControlDat(files.control);
    const QwkDoorId door = ParseDoorId(files.doorId);
    const bool qwke = !files.toReader.empty();
    const QwkToReader toReader = ParseToReaderExt(files.toReader);
    const auto sections = ParseHeadersDat(files.headers);
    const bool pageIsUtf8 = IsUtf8(codePage);

    // The conferences as CONTROL.DAT lists them, then those only messages name.
    std::vector<QwkConference> areas;
    // Conference number to position in `areas`. The two must grow together, as the position later
    // picks the message list of each area.
    std::unordered_map<long, std::size_t> areaIndex;
    for (const QwkConference& c : control.conferences) {
        // The first listing of a number wins; later duplicates and numbers no header word can hold
        // are left out.
        if (c.number < 0 || c.number > kQwkHighestConference || areaIndex.count(c.number)) continue;
        areaIndex[c.number] = areas.size();
        areas.push_back(c);
    }

    std::vector<Message> messages;
    // Together they decide utf8Only: at least one UTF-8 message, and no byte of 0x80 or above in
    // the body or names of any other.
    bool anyUtf8 = false, otherLetters = false;
    const auto hasLetters = [](std::string_view bytes) {
        return std::any_of(bytes.begin(), bytes.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    const std::vector<QwkMessageSpan> spans = WalkQwkMessages(
        files.messages, [&](std::uint64_t at) { tell(at, files.messages.size(), 0, 10); });
    messages.reserve(spans.size());
    for (const QwkMessageSpan& span : spans) {
        tell(messages.size(), spans.size(), 10, 70);
        Message m;
        m.header = span.header;
        long conference = span.header.conference;
        // With a blank in the high byte, conference 5 reads as 0x2005 = 8197. The low byte is
        // taken only when the full number is unknown and the low one is known, so a real
        // conference 8197 that is listed keeps its messages.
        if (!areaIndex.count(conference) && span.header.oneByteConference &&
            areaIndex.count(conference & 0xFF))
            conference &= 0xFF;
        m.conference = conference;
        // Gives a conference that CONTROL.DAT lacks an area at the end of the list, so that every
        // message has one to be written under.
        if (!areaIndex.count(conference)) {
            areaIndex[conference] = areas.size();
            areas.push_back({conference, "Conference " + std::to_string(conference)});
        }
        const QwkFields* fields = nullptr;
        if (auto it = sections.find(span.offset); it != sections.end()) fields = &it->second;
        const auto field = [&](std::string_view key) -> std::optional<std::string> {
            return fields ? QwkField(*fields, key) : std::nullopt;
        };
        m.utf8 = field("Utf8").has_value() && EqualNoCase(*field("Utf8"), "true");
        anyUtf8 |= m.utf8;
        std::vector<std::string> lines =
            SplitQwkText(std::string_view(files.messages).substr(span.textOffset, span.textLength),
                         m.utf8, door.greek);
        // Must run before the body is joined: it takes the kludge lines out of `lines`, and their
        // values come back below as fields or control lines.
        const QwkKludges k = TakeQwkKludges(lines);
        std::size_t bodySize = 0;
        for (const std::string& line : lines) bodySize += line.size() + 2;
        m.body.reserve(bodySize);
        for (const std::string& line : lines) {
            m.body += line;
            m.body += "\r\n";
        }
        // The order of trust for a field: HEADERS.DAT, then the kludge line, then the header
        // block. An empty value counts as missing and falls through to the next.
        const auto pick = [](std::optional<std::string> a, const std::string& b,
                             const std::string& c) {
            if (a && !a->empty()) return *a;
            return b.empty() ? c : b;
        };
        m.to = pick(field("To"), k.to, span.header.to);
        m.from = pick(field("Sender"), k.from, span.header.from);
        m.subject = pick(field("Subject"), k.subject, span.header.subject);
        m.msgid = pick(field("Message-ID"), k.msgid, "");
        m.reply = pick(field("In-Reply-To"), k.reply, "");
        m.chrs = pick(field("X-FTN-CHRS"), k.chrs, "");
        std::optional<QwkDate> date;
        if (auto when = field("WhenWritten")) date = ParseWhenWritten(*when);
        if (!date) date = ParseQwkDate(span.header.date, span.header.time);
        // When neither source parses as a date, the header's own text is shown as written rather
        // than losing it.
        m.date = date ? FtiDate(*date) : span.header.date + " " + span.header.time;
        if (!m.utf8)
            otherLetters = otherLetters || hasLetters(m.body) || hasLetters(m.from) ||
                           hasLetters(m.to) || hasLetters(m.subject);
        messages.push_back(std::move(m));
    }

    // Reference numbers link a reply to the message of that number in its conference; a
    // message that names no id of its own gets one only when a reply needs it.
    const auto numberKey = [](long conference, long number) {
        return (static_cast<std::uint64_t>(conference) << 32) ^ static_cast<std::uint32_t>(number);
    };
    // Holds pointers into `messages`, so nothing may be added to that vector from here on. It is
    // filled before any linking, so a reply may come before its original in the packet; of
    // messages sharing a number, the first is the one linked to.
    std::unordered_map<std::uint64_t, Message*> byNumber;
    byNumber.reserve(messages.size());
    for (Message& m : messages) byNumber.emplace(numberKey(m.conference, m.header.number), &m);
    std::size_t linked = 0;
    for (Message& m : messages) {
        tell(linked++, messages.size(), 70, 72);
        // A reply id the message names itself outranks its reference number.
        if (!m.reply.empty() || m.header.reference <= 0) continue;
        const auto it = byNumber.find(numberKey(m.conference, m.header.reference));
        // The original is not in the packet, but the made-up id still gives all replies to it in
        // this conference the same parent.
        if (it == byNumber.end()) {
            m.reply = LocalId(m.conference, m.header.reference);
            continue;
        }
        Message& original = *it->second;
        // An id is filled in once and then stays, so later replies to the same original copy the
        // same value.
        if (original.msgid.empty())
            original.msgid = LocalId(original.conference, original.header.number);
        m.reply = original.msgid;
    }

    const std::vector<std::string> personal = [&] {
        std::vector<std::string> names;
        // Empty names are left out, or a message with an empty To would count as personal.
        if (!control.userName.empty()) names.push_back(control.userName);
        if (!toReader.alias.empty()) names.push_back(toReader.alias);
        return names;
    }();

    QwkImage image;
    // INF: the header, then one record per area.
    {
        std::string h(kInfHeaderSize, '\0');
        h[0] = 3;  // the version of the records
        // Overwrites in place, so the header keeps its size as long as each field ends within it.
        // The offsets are the record's fixed layout; the five 13-byte file names below take bytes
        // 1 to 65.
        const auto put = [&](std::size_t at, const std::string& bytes) {
            h.replace(at, bytes.size(), bytes);
        };
        put(76, Field(control.userName, 43));
        put(119, Field(toReader.alias, 43));
        put(192, Field(control.sysop, 41));
        put(235, Field(control.bbsName, 65));
        for (std::size_t i = 0; i < files.readerFiles.size() && i < 5; ++i)
            put(1 + 13 * i, Field(files.readerFiles[i].substr(0, 12), 13));
        image.inf = h;
        for (const QwkConference& area : areas) {
            const std::string number = std::to_string(area.number);
            const auto flags = toReader.areaFlags.find(area.number);
            // The appends are the layout: fields of 6, 21 and 50 bytes, the flag word and a zero
            // byte. The conference number serves as both the first and the second field.
            std::string r;
            r += Field(number, 6);
            r += Field(number, 21);
            r += Field(area.name, 50);
            r += WriteWord(AreaFlags(area.number,
                                     flags == toReader.areaFlags.end() ? "" : flags->second, qwke));
            r += '\0';
            image.inf += r;
        }
    }
    // FTI, DAT and MIX, area by area in the order of the INF.
    std::vector<std::pair<long, LongHeader>> longHeaders;
    // Indexed like `areas`, so the records follow the order of the INF, with messages inside an
    // area in file order. The lookup finds an entry for every message because the first pass
    // registered each conference.
    std::vector<std::vector<const Message*>> byArea(areas.size());
    std::size_t written = 0;
    for (const Message& m : messages) byArea[areaIndex[m.conference]].push_back(&m);
    for (std::size_t a = 0; a < areas.size(); ++a) {
        // An area without messages has its INF record but no MIX record.
        if (byArea[a].empty()) continue;
        // The MIX record counts messages in a 16-bit word, so an area's messages past 65535 are
        // not written.
        const std::size_t count = std::min<std::size_t>(byArea[a].size(), 65535);
        unsigned personalCount = 0;
        // Taken before the area's first record is added: the MIX entry points at the start of its
        // run of FTI records.
        const long ftiOffset = static_cast<long>(image.fti.size());
        for (std::size_t i = 0; i < count; ++i) {
            const Message& m = *byArea[a][i];
            tell(written++, messages.size(), 72, 100);
            // Only fields are converted to the page. A UTF-8 body is left as it is, and the CHRS
            // line below tells the reader so.
            const bool fieldsUtf8 = m.utf8 && !pageIsUtf8;
            const auto inPage = [&](const std::string& text) {
                return fieldsUtf8 ? Transcode(text, "UTF-8", codePage) : text;
            };
            // Follows the page, not the message: after conversion the bytes are in the page's
            // encoding.
            const bool cutUtf8 = pageIsUtf8;
            std::string text = " ";
            if (!m.msgid.empty()) text += "\x01MSGID: " + m.msgid + "\r\n";
            if (!m.reply.empty()) text += "\x01REPLY: " + m.reply + "\r\n";
            if (m.utf8 && !pageIsUtf8)
                text += ChrsLine("UTF-8") + "\r\n";
            else if (!m.utf8 && !m.chrs.empty())
                text +=
                    "\x01"
                    "CHRS: " +
                    m.chrs + "\r\n";
            text += m.body;
            // As in the INF, the order of the appends is the record's layout. From, To and Subject
            // are cut here to 35, 35 and 71 bytes.
            std::string r;
            r += Cut(inPage(m.from), 36, cutUtf8);
            r += Cut(inPage(m.to), 36, cutUtf8);
            r += Cut(inPage(m.subject), 72, cutUtf8);
            r += Field(m.date, 20);
            r += WriteWord(static_cast<unsigned>(m.header.number));
            r += WriteWord(static_cast<unsigned>(std::max(0L, m.header.reference)));
            r += WriteWord(0);
            // The offset must be read before the text is appended to the DAT below. The length
            // counts the leading blank and the control lines as well as the body.
            r += WriteLong(static_cast<std::int64_t>(image.dat.size()));
            r += WriteLong(static_cast<std::int64_t>(text.size()));
            r += WriteWord(m.header.IsPrivate() ? kFtiPrivate : 0);
            r += WriteWord(0) + WriteWord(0) + WriteWord(0);
            image.fti += r;
            {
                // Set only for what the record above cuts: each limit is the field's width less
                // its NUL. The key is the same DAT offset the FTI record holds, so a reader can
                // match the two.
                LongHeader wide;
                const std::string from = inPage(m.from), to = inPage(m.to),
                                  subject = inPage(m.subject);
                if (m.header.number > 65535)
                    wide.number = static_cast<unsigned long>(m.header.number);
                if (from.size() > 35) wide.from = from;
                if (to.size() > 35) wide.to = to;
                if (subject.size() > 71) wide.subject = subject;
                if (wide.number || !wide.from.empty() || !wide.to.empty() || !wide.subject.empty())
                    longHeaders.emplace_back(static_cast<long>(image.dat.size()), std::move(wide));
            }
            image.dat += text;
            const std::string to = inPage(m.to);
            // Compares the converted To and the original bytes, since the user's name may match in
            // either form. A message counts once even if it matches both the name and the alias.
            if (std::any_of(personal.begin(), personal.end(), [&](const std::string& n) {
                    return EqualNoCase(n, to) || EqualNoCase(n, m.to);
                }))
                ++personalCount;
        }
        image.mix += Field(std::to_string(areas[a].number), 6);
        image.mix += WriteWord(static_cast<unsigned>(count));
        image.mix += WriteWord(personalCount);
        image.mix += WriteLong(ftiOffset);
    }

    QwkDoorFacts facts;
    facts.bbsId = control.bbsId;
    facts.userName = control.userName;
    facts.qwke = qwke;
    facts.headers = !files.headers.empty();
    facts.utf8 = anyUtf8;
    facts.utf8Only = anyUtf8 && !otherLetters;
    facts.controlName = door.controlName;
    // Both commands and a name to address them to are needed; without that name there is nowhere
    // to send them.
    facts.addDrop = door.Accepts("ADD") && door.Accepts("DROP") && !door.controlName.empty();
    image.info = FormatQwkDoorFacts(facts);
    image.longHeaders = FormatLongHeaders(longHeaders);
    return image;
}

// A field the record holds whole is left empty between its tabs: offset 1024 with only a number of
// 70000 gives "1024", "70000" and three empty fields.
std::string FormatLongHeaders(const std::vector<std::pair<long, LongHeader>>& headers) {
    // Tabs and line ends are the separators of the format, so inside a value they become blanks;
    // otherwise the parser would split the line in the wrong place.
    const auto clean = [](std::string v) {
        for (char& c : v)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        return v;
    };
    std::string text;
    for (const auto& [offset, h] : headers)
        text += std::to_string(offset) + "\t" + std::to_string(h.number) + "\t" + clean(h.from) +
                "\t" + clean(h.to) + "\t" + clean(h.subject) + "\n";
    return text;
}

// Splits at the first four tabs and takes the rest of the line as the subject. Lines with fewer
// tabs are skipped, a last line without a line end is still read, and a repeated offset keeps its
// last line.
LongHeaders ParseLongHeaders(std::string_view text) {
    LongHeaders headers;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::vector<std::string_view> parts;
        while (parts.size() < 4) {
            const auto tab = line.find('\t');
            if (tab == std::string_view::npos) break;
            parts.push_back(line.substr(0, tab));
            line.remove_prefix(tab + 1);
        }
        if (parts.size() == 4) {
            LongHeader h;
            // A negative number reads as 0, which means the record's own number holds.
            h.number = static_cast<unsigned long>(std::max(0L, LeadingNumber(parts[1])));
            h.from = std::string(parts[2]);
            h.to = std::string(parts[3]);
            h.subject = std::string(line);
            headers[LeadingNumber(parts[0])] = std::move(h);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return headers;
}

// Values are written as they are, one `key=value` to a line; the keys must match those
// ParseQwkDoorFacts compares.
std::string FormatQwkDoorFacts(const QwkDoorFacts& f) {
    const auto flag = [](bool b) { return b ? "1" : "0"; };
    return std::string("format=QWK\n") + "id=" + f.bbsId + "\n" + "user=" + f.userName + "\n" +
           "qwke=" + flag(f.qwke) + "\n" + "headers=" + flag(f.headers) + "\n" +
           "utf8=" + flag(f.utf8) + "\n" + "utf8only=" + flag(f.utf8Only) + "\n" +
           "controlname=" + f.controlName + "\n" + "adddrop=" + flag(f.addDrop) + "\n";
}

// Accepts the lines in any order and ignores unknown keys; a missing key leaves its default.
// Nothing is returned unless the text says format=QWK, which may stand on any line.
std::optional<QwkDoorFacts> ParseQwkDoorFacts(std::string_view text) {
    QwkDoorFacts f;
    bool isQwk = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only the first '=' splits, so a name that contains one comes back whole.
        const auto eq = line.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = line.substr(0, eq);
            const std::string value(line.substr(eq + 1));
            if (key == "format")
                isQwk = value == "QWK";
            else if (key == "id")
                f.bbsId = value;
            else if (key == "user")
                f.userName = value;
            else if (key == "qwke")
                f.qwke = value == "1";
            else if (key == "headers")
                f.headers = value == "1";
            else if (key == "utf8")
                f.utf8 = value == "1";
            else if (key == "utf8only")
                f.utf8Only = value == "1";
            else if (key == "controlname")
                f.controlName = value;
            else if (key == "adddrop")
                f.addDrop = value == "1";
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    if (!isQwk) return std::nullopt;
    return f;
}

}  // namespace vm
