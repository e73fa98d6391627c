/*
 * Converts between the outbox's stored replies and the members of a QWK reply packet, in both
 * directions. RepMembers walks the record file, pairs each record with its text, and appends
 * messages to one growing buffer whose length at that moment names the matching HEADERS.DAT
 * section. OutboxOfRep reads such a buffer back, finds each section by the same offset, and builds
 * records and texts that RepMembers can send again. Area choices travel beside the messages as
 * differences from the subscriptions in the INF copy. Both directions share the date, long-field
 * and subscription helpers, so a change to what one writes must suit what the other reads.
 */
#include "replies/qwk_reply.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "formats/blue_wave.h"
#include "formats/code_page.h"
#include "formats/codecs.h"
#include "formats/pdq.h"
#include "formats/qwk.h"
#include "formats/reply_records.h"
#include "reading/message_text.h"
#include "store/files.h"

namespace vm {

namespace fs = std::filesystem;

namespace {

// Readers of QWKE doors take long fields of up to this many bytes (MultiMail's limit).
constexpr std::size_t kQwkeFieldLimit = 71;
// Bytes that To, From and Subject each have in a QWK message header; a longer value needs a QWKE
// line of its own.
constexpr std::size_t kHeaderFieldLimit = 25;
// A REP's files are a few kilobytes a reply; the record file holds no more than this.
constexpr std::uint64_t kMaxRepMember = 64u << 20;

std::string Upper(std::string text) {
    // The cast to unsigned char matters: toupper on a negative char is undefined, and names may
    // hold bytes above 127.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Days since 1970-01-01 of a civil date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2;
    // Eras are blocks of 400 years, or 146097 days. The 399 makes the division round down for
    // negative years, where plain division would round towards zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 2000-03-01 the era is 5 and
    // the day of the era 0, which gives 5 * 146097 - 719468 = 11017.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Undoes DaysFromCivil step by step: 11017 becomes 730485, which is era 5 and day 0, and so
    // 2000-03-01 again.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out before dividing by 365, or the last day of a leap year would
    // spill into the next one: day 1460 gives 1459 / 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 0 to 9 are March to December and 10 and 11 are January
    // and February, which the next line moves into the following calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// MM-DD-YY and HH:MM of a moment, in local time.
std::pair<std::string, std::string> RepDate(long long utcSeconds, const Clock& clock) {
    const long long local = clock.LocalFromUtc(utcSeconds);
    long long days = local / 86400, rest = local % 86400;
    // Division rounds towards zero, so a moment before 1970 leaves a negative rest. Local second
    // -1 gives day 0 and rest -1, corrected here to day -1 and 86399, which prints as 12-31-69 and
    // 23:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    long long y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char date[16], time[8];
    std::snprintf(date, sizeof date, "%02u-%02u-%02lld", m, d, ((y % 100) + 100) % 100);
    std::snprintf(time, sizeof time, "%02lld:%02lld", rest / 3600, rest % 3600 / 60);
    return {date, time};
}

long long UtcOfRepDate(const std::string& date, const std::string& time, const Clock& clock) {
    const auto d = ParseQwkDate(date, time);
    // A date that cannot be parsed does not cost the message: it takes the present moment instead.
    if (!d) return clock.NowUtcSeconds();
    const long long local =
        DaysFromCivil(d->year, static_cast<unsigned>(d->month), static_cast<unsigned>(d->day)) *
            86400 +
        d->hour * 3600 + d->minute * 60;
    return clock.UtcFromLocal(local);
}

std::string Hex(std::uint64_t value) {
    // Lower-case digits without prefix or padding, as the section names of HEADERS.DAT are
    // written: 896 becomes 380.
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// The conferences the INF copy reports subscribed, and every conference it lists.
struct Subscriptions {
    std::vector<long> listed;
    std::vector<long> subscribed;
};
Subscriptions InfSubscriptions(const fs::path& infFile) {
    Subscriptions s;
    // A missing or unreadable INF copy gives two empty lists. RepMembers compares listed
    // conferences alone, so it then sends no area changes.
    const auto bytes = infFile.empty() ? std::nullopt : ReadFileRange(infFile, 0, kMaxRepMember);
    if (!bytes) return s;
    for (const InfAreaRecord& area : ReadInfAreaRecords(*bytes)) {
        const long number = AreaNumberValue(FieldText(area.areaNumber));
        s.listed.push_back(number);
        // Bit 0 of the area flags marks a subscribed area; the others are still listed, so that a
        // newly chosen one can be told from an unknown one.
        if (area.flags & 1u) s.subscribed.push_back(number);
    }
    return s;
}

bool Holds(const std::vector<long>& v, long n) {
    return std::find(v.begin(), v.end(), n) != v.end();
}

// Doors take lines of at most 79 characters: a longer one breaks at its last blank within them
// (the blank dropped), or at the first blank after them when a word is longer; a line of one
// long word stays whole.
constexpr std::size_t kDoorLineWidth = 79;
std::vector<std::string> WrappedForDoors(const std::vector<std::string>& lines, bool utf8) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (std::string_view line : lines) {
        while (CharacterCount(line, utf8) > kDoorLineWidth) {
            // Width is in bytes while the limit is in characters, since a UTF-8 character may take
            // several bytes.
            const std::size_t width = BytesOfCharacters(line, kDoorLineWidth, utf8);
            // One byte more than the width is searched, so a blank straight after the 79th
            // character lets all 79 stay on the line.
            std::size_t blank = line.substr(0, width + 1).find_last_of(' ');
            // A blank at position 0 is no break, as it would put out an empty line. The search
            // then goes on behind the limit, and when nothing is found there either the rest stays
            // whole.
            if (blank == std::string_view::npos || blank == 0) blank = line.find(' ', width);
            if (blank == std::string_view::npos || blank == 0) break;
            out.emplace_back(line.substr(0, blank));
            line.remove_prefix(blank + 1);
        }
        out.emplace_back(line);
    }
    return out;
}

bool IsLocalId(std::string_view id) {
    // The size is checked first because the subtraction below would wrap around for an id shorter
    // than the suffix.
    return id.size() >= kQwkLocalIdSuffix.size() &&
           EqualsNoCase(id.substr(id.size() - kQwkLocalIdSuffix.size()), kQwkLocalIdSuffix);
}

// Tags of the control lines that LongFieldLines writes and LongField looks for. The leading byte 1
// sets them apart from what the user typed.
constexpr std::string_view kLongTo = "\x01QWKTO: ";
constexpr std::string_view kLongSubject = "\x01QWKSUBJECT: ";

// The value of a long-field line whose record field holds its first bytes: a header edited
// since leaves the old line behind, and the record then says what goes out.
std::string LongField(const std::vector<std::string>& lines, std::string_view tag,
                      const std::string& recorded) {
    for (const std::string& line : lines) {
        // The search ends at the first line that is not a control line, so a body that quotes such
        // a tag is never taken for a header.
        if (!IsControlLine(line)) break;
        if (line.compare(0, tag.size(), tag) != 0) continue;
        const std::string value = line.substr(tag.size());
        // With "Anna" recorded, a line holding "Anna Maria" gives the long name; once the record
        // has been edited to "Bob", the line no longer starts with it and "Bob" goes out.
        return value.size() > recorded.size() && value.compare(0, recorded.size(), recorded) == 0
                   ? value
                   : recorded;
    }
    return recorded;
}

}  // namespace

std::string LongFieldLines(const std::string& to, const std::string& subject, const char* lineEnd) {
    std::string lines;
    // Lengths are in bytes: a To of 35 gets no line, one of 36 does. For the subject the border
    // lies between 71 and 72.
    if (to.size() > 35) lines += std::string(kLongTo) + to + lineEnd;
    if (subject.size() > 71) lines += std::string(kLongSubject) + subject + lineEnd;
    return lines;
}

std::optional<QwkDoorFacts> QwkFactsOf(const ProgramFolder& folder, const std::string& bbsId) {
    // The id becomes part of a file name, so it must pass as a plain name before a path is built
    // from it.
    if (!IsPlainName(bbsId)) return std::nullopt;
    const auto file = FindNoCase(folder.Data(), bbsId + ".qwi");
    if (!file) return std::nullopt;
    const auto bytes = ReadFileRange(*file, 0, 64 * 1024);
    if (!bytes) return std::nullopt;
    return ParseQwkDoorFacts(*bytes);
}

std::optional<NamedFiles> RepMembers(const QwkDoorFacts& facts, const std::string& bbsId,
                                     const std::vector<fs::path>& outboxFiles,
                                     const fs::path& infFile, const char* codePage,
                                     const Clock& clock) {
    const auto upl = std::find_if(outboxFiles.begin(), outboxFiles.end(), [&](const fs::path& f) {
        return EqualsNoCase(f.filename().string(), bbsId + ".upl");
    });
    // Nothing but area changes waits: the REP holds the first block alone.
    std::optional<std::string> records = std::string();
    // No record file leaves an empty string, and the loop below has nothing to do; a record file
    // that exists but cannot be read ends the whole call instead.
    if (upl != outboxFiles.end()) records = ReadFileRange(*upl, 0, kMaxRepMember);
    if (!records) return std::nullopt;
    const fs::path out = upl != outboxFiles.end() ? upl->parent_path() : fs::path();
    const std::string id = Upper(facts.bbsId.empty() ? bbsId : facts.bbsId);
    const bool utf8 = facts.utf8;
    const char* const sent = utf8 ? "UTF-8" : codePage;

    std::string msg = RepFirstBlock(id);
    std::string headers;
    for (const UplRecord& r : ReadUplRecords(*records)) {
        const std::string name = FieldText(r.fileName);
        std::vector<std::string> lines;
        const char* page = codePage;
        if (IsWaitingMessageFileName(name)) {
            if (const auto file = FindNoCase(out, name)) {
                lines = SplitLines(ReadWholeFile(*file).value_or(""));
                // The text may name a page of its own, while the record's fields are read in
                // codePage. The two are therefore converted separately below.
                page = MessageCodePage(lines, codePage);
            }
        }
        // The long fields and the page must be taken from the lines before the control lines are
        // erased, since that is where they are kept.
        const std::string longTo = LongField(lines, kLongTo, TrimTrailingBlanks(FieldText(r.to)));
        const std::string longSubject =
            LongField(lines, kLongSubject, TrimTrailingBlanks(FieldText(r.subject)));
        // The control lines are ours; the door takes its own kludges.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return IsControlLine(l); }),
                    lines.end());
        for (std::string& line : lines) line = Transcode(line, page, sent);
        // Wrapping follows the conversion because the width is counted in characters of the
        // encoding that is sent.
        lines = WrappedForDoors(lines, utf8);
        const auto field = [&](const std::string& bytes) {
            return Transcode(TrimTrailingBlanks(FieldText(bytes)), codePage, sent);
        };
        RepMessage m;
        m.isPrivate = (r.messageAttributes & kPrivateFlag) != 0;
        m.conference = AreaNumberValue(FieldText(r.echoTag));
        std::tie(m.date, m.time) = RepDate(r.date, clock);
        m.to = Transcode(longTo, codePage, sent);
        m.from = field(r.from);
        m.subject = Transcode(longSubject, codePage, sent);
        m.reference = (r.messageAttributes & kIsReplyFlag) ? static_cast<long>(r.replyTo) : 0;
        std::string reply;
        const std::string destination = FieldText(r.netmailDestination);
        // The id of the message answered is kept in the netmail destination behind "REPLY: ",
        // seven characters; OutboxOfRep stores it the same way.
        if (destination.rfind("REPLY: ", 0) == 0) reply = TrimBlanks(destination.substr(7));
        // Ids with the local suffix are not sent, so neither the @REPLY line nor In-Reply-To
        // appears for them.
        if (IsLocalId(reply)) reply.clear();

        std::vector<std::string> top;
        if (facts.qwke) {
            const auto cut = [&](const std::string& v) {
                return v.substr(0, std::min(v.size(), kQwkeFieldLimit));
            };
            // A subject of 25 bytes travels in the header alone, one of 30 also gets a line here,
            // and one of 80 is cut to 71. HEADERS.DAT below takes the values uncut.
            if (m.from.size() > kHeaderFieldLimit) top.push_back("From: " + cut(m.from));
            if (m.to.size() > kHeaderFieldLimit) top.push_back("To: " + cut(m.to));
            if (m.subject.size() > kHeaderFieldLimit) top.push_back("Subject: " + cut(m.subject));
        }
        if (!reply.empty()) top.push_back("@REPLY: " + reply);
        // The empty line parts the kludge lines from the text.
        if (!top.empty()) top.emplace_back();
        m.lines = top;
        m.lines.insert(m.lines.end(), lines.begin(), lines.end());
        // Doors drop blank lines at the top and lose a text without a last line.
        while (!m.lines.empty() && m.lines.back().empty()) m.lines.pop_back();

        if (facts.headers) {
            // The section is named by the offset at which its message will start, so it must be
            // written before the message is appended. With 128 bytes in msg the name is [80].
            headers += "[" + Hex(msg.size()) + "]\n";
            headers += std::string("Utf8 = ") + (utf8 ? "true" : "false") + "\n";
            headers += "To: " + m.to + "\n";
            headers += "Subject: " + m.subject + "\n";
            if (!reply.empty()) headers += "In-Reply-To: " + reply + "\n";
            headers += "Conference: " + std::to_string(m.conference) + "\n\n";
        }
        msg += SerializeRepMessage(m, utf8);
    }
    // The area choice: what the user subscribed to against what the BBS reports.
    std::string toDoor;
    const auto pdq = std::find_if(outboxFiles.begin(), outboxFiles.end(), [&](const fs::path& f) {
        return EqualsNoCase(f.filename().string(), bbsId + ".pdq");
    });
    if (pdq != outboxFiles.end()) {
        std::vector<long> chosen;
        for (const auto& tag : ReadPdqRecords(ReadFileRange(*pdq, 0, kMaxRepMember).value_or("")))
            chosen.push_back(AreaNumberValue(FieldText(tag)));
        const Subscriptions was = InfSubscriptions(infFile);
        // With 1, 2 and 3 listed, 1 and 2 subscribed, and 2 and 3 chosen, this writes "AREA 1 D"
        // and "AREA 3 a" and nothing for 2. A chosen conference the INF does not list is passed
        // over.
        for (long conference : was.listed) {
            const bool before = Holds(was.subscribed, conference);
            const bool now = Holds(chosen, conference);
            if (before == now) continue;
            toDoor += "AREA " + std::to_string(conference) + (now ? " a" : " D") + "\r\n";
            if (facts.qwke || !facts.addDrop) continue;
            RepMessage control;
            control.conference = conference;
            std::tie(control.date, control.time) = RepDate(clock.NowUtcSeconds(), clock);
            control.to = facts.controlName;
            control.from = facts.userName;
            control.subject = now ? "ADD" : "DROP";
            // A door that reads HEADERS.DAT takes no reply without its section.
            if (facts.headers)
                headers += "[" + Hex(msg.size()) + "]\n" + "Utf8 = " + (utf8 ? "true" : "false") +
                           "\nTo: " + control.to + "\nSubject: " + control.subject +
                           "\nConference: " + std::to_string(conference) + "\n\n";
            msg += SerializeRepMessage(control, utf8);
        }
    }
    NamedFiles members;
    members.emplace_back(id + ".MSG", std::move(msg));
    if (facts.headers) members.emplace_back("HEADERS.DAT", std::move(headers));
    if (!toDoor.empty()) members.emplace_back("TODOOR.EXT", std::move(toDoor));
    return members;
}

std::optional<NamedFiles> OutboxOfRep(const QwkDoorFacts& facts, const fs::path& folder,
                                      const std::string& bbsId, const fs::path& infFile,
                                      const char* codePage, const Clock& clock, std::string& why) {
    std::optional<fs::path> msgFile;
    // The first .MSG found stands in until one named after the BBS replaces it, so a packet whose
    // file has another name can still be read.
    for (const auto& name : ListFiles(folder, "*.msg"))
        if (!msgFile || EqualsNoCase(BbsIdOfFileName(name), bbsId)) msgFile = folder / name;
    if (!msgFile) {
        why = "it holds no .MSG file of replies";
        return std::nullopt;
    }
    std::error_code ec;
    if (fs::file_size(*msgFile, ec) > kMaxRepMember || ec) {
        why = "its file " + msgFile->filename().string() + " is larger than a reply packet can be";
        return std::nullopt;
    }
    const std::string bytes = ReadWholeFile(*msgFile).value_or("");
    std::map<std::uint64_t, QwkFields> sections;
    if (const auto headers = FindNoCase(folder, "HEADERS.DAT"))
        if (fs::file_size(*headers, ec) <= kMaxRepMember && !ec)
            sections = ParseHeadersDat(ReadWholeFile(*headers).value_or(""));

    std::string upl = SerializeUplHeader(MakeUplHeaderFromInf(infFile));
    NamedFiles texts;
    std::vector<std::string> names;
    // Area changes: TODOOR.EXT lines and control messages to the door.
    const Subscriptions was = InfSubscriptions(infFile);
    std::vector<long> chosen = was.subscribed;
    bool areasChanged = false;
    const auto change = [&](long conference, bool subscribe) {
        areasChanged = true;
        // Erasing first keeps a conference from being entered twice when it is subscribed again.
        std::erase(chosen, conference);
        if (subscribe) chosen.push_back(conference);
    };
    if (const auto toDoor = FindNoCase(folder, "TODOOR.EXT")) {
        if (fs::file_size(*toDoor, ec) <= kMaxRepMember && !ec) {
            for (const std::string& line : SplitLines(ReadWholeFile(*toDoor).value_or(""))) {
                std::string_view rest = line;
                if (rest.size() < 5 || !EqualsNoCase(rest.substr(0, 5), "AREA ")) continue;
                rest.remove_prefix(5);
                const std::string words(TrimBlanks(rest));
                const auto gap = words.find(' ');
                if (gap == std::string::npos) continue;
                const std::string flags = TrimBlanks(std::string_view(words).substr(gap + 1));
                const long conference = LeadingNumber(words);
                // Flags are case-sensitive, and D is looked for first, so it wins over any other
                // letter on the line. "AREA 12 D" splits into conference 12 and flags "D".
                if (flags.find('D') != std::string::npos)
                    change(conference, false);
                else if (flags.find_first_of("apg") != std::string::npos)
                    change(conference, true);
            }
        }
    }
    for (const QwkMessageSpan& span : WalkQwkMessages(bytes)) {
        const QwkFields* fields = nullptr;
        // Sections are keyed by message offset, the same number RepMembers writes as their name. A
        // message without one falls back to its kludge lines and header.
        if (auto it = sections.find(span.offset); it != sections.end()) fields = &it->second;
        const auto field = [&](std::string_view key) -> std::optional<std::string> {
            return fields ? QwkField(*fields, key) : std::nullopt;
        };
        const bool utf8 = field("Utf8") && EqualsNoCase(*field("Utf8"), "true");
        std::vector<std::string> lines = SplitQwkText(
            std::string_view(bytes).substr(span.textOffset, span.textLength), utf8, false);
        const QwkKludges k = TakeQwkKludges(lines);
        const auto pick = [&](std::string_view key, const std::string& kludge,
                              const std::string& header) {
            // HEADERS.DAT comes first, then the kludge line, then the fixed header field; an empty
            // value counts as missing and gives way to the next.
            if (auto v = field(key); v && !v->empty()) return *v;
            return kludge.empty() ? header : kludge;
        };
        const char* textPage = utf8 ? "UTF-8" : codePage;
        const auto inPage = [&](const std::string& v) {
            return utf8 ? Transcode(v, "UTF-8", codePage) : v;
        };
        const auto number =
            LeadingNumber(TrimLeadingBlanks(std::string_view(bytes).substr(span.offset + 1, 7)));
        // In a reply the conference stands as text in the seven bytes after the status byte, where
        // a message from the BBS has its number. The header's own conference field serves only
        // when those bytes are blank.
        const long conference =
            TrimBlanks(std::string_view(bytes).substr(span.offset + 1, 7)).empty()
                ? static_cast<long>(span.header.conference)
                : number;
        // A control message to the door is an area change, not a waiting message.
        if (!facts.controlName.empty() && EqualsNoCase(span.header.to, facts.controlName) &&
            (EqualsNoCase(span.header.subject, "ADD") ||
             EqualsNoCase(span.header.subject, "DROP"))) {
            change(conference, EqualsNoCase(span.header.subject, "ADD"));
            continue;
        }
        UplRecord r;
        r.to = inPage(pick("To", k.to, span.header.to));
        r.from = inPage(pick("Sender", k.from, span.header.from));
        r.subject = inPage(pick("Subject", k.subject, span.header.subject));
        r.echoTag = std::to_string(conference);
        r.userArea = std::to_string(conference);
        r.date = UtcOfRepDate(span.header.date, span.header.time, clock);
        r.messageAttributes = span.header.IsPrivate() ? kPrivateFlag : 0;
        // The reference and its flag are set together, because RepMembers sends the reference only
        // when the flag is there.
        if (span.header.reference > 0) {
            r.replyTo = span.header.reference;
            r.messageAttributes |= kIsReplyFlag;
        }
        const std::string reply = pick("In-Reply-To", k.reply, "");
        // With the seven characters of the prefix, the stored value is at most 99 bytes.
        if (!reply.empty()) r.netmailDestination = "REPLY: " + reply.substr(0, 92);
        const auto name = NextMessageFileName(names);
        if (!name) break;
        // The name is noted before the next round, so that two messages of the packet do not get
        // the same file.
        names.push_back(*name);
        r.fileName = *name;
        // The text stays in the page it came in and its first line names that page, which is how
        // RepMembers knows what to convert from.
        std::string text = ChrsLine(textPage) + "\r\n";
        text += LongFieldLines(
            Transcode(pick("To", k.to, span.header.to), textPage, codePage),
            Transcode(pick("Subject", k.subject, span.header.subject), textPage, codePage), "\r\n");
        for (const std::string& line : lines) text += line + "\r\n";
        texts.emplace_back(*name, std::move(text));
        upl += SerializeUplRecord(r);
    }
    NamedFiles files;
    files.emplace_back(bbsId + ".upl", std::move(upl));
    if (areasChanged) {
        std::vector<std::string> tags;
        // Tags follow the order of the INF copy, and a changed conference that it does not list is
        // left out.
        for (long conference : was.listed)
            if (Holds(chosen, conference)) tags.push_back(std::to_string(conference));
        const auto inf = infFile.empty() ? std::nullopt : ReadFileRange(infFile, 0, kInfHeaderSize);
        const std::optional<unsigned> userFlags =
            inf ? std::optional<unsigned>(ParseInfHeader(*inf).userFlags) : std::nullopt;
        files.emplace_back(bbsId + ".pdq", SerializePdqFile(PdqFlags(userFlags), tags));
    }
    files.insert(files.end(), std::make_move_iterator(texts.begin()),
                 std::make_move_iterator(texts.end()));
    return files;
}

}  // namespace vm
