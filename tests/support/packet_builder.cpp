// Writing packets: the inbound Blue Wave records (which the program only reads, so they are
// written here and nowhere else), the ZIP archives, and the outbox files of a reply packet.
#include "support/packet_builder.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "formats/pdq.h"
#include "formats/reply_records.h"

namespace vm::testing {

namespace {

// Fields of the INF header that this program never reads but other readers do, at their
// places in the Blue Wave INF_HEADER: the packet level, the record-size words (a reader
// steps through the files by them), the door's support of .UPL replies and its field limits,
// and the packet id.
constexpr std::size_t kInfVersionOffset = 0;
constexpr unsigned kInfPacketLevel = 3;
constexpr std::size_t kInfHeaderLengthOffset = 976;
constexpr std::size_t kInfAreaLengthOffset = 978;
constexpr std::size_t kMixLengthOffset = 980;
constexpr std::size_t kFtiLengthOffset = 982;
constexpr std::size_t kUsesUplOffset = 984;
constexpr std::size_t kFromToLengthOffset = 985;
constexpr std::size_t kSubjectLengthOffset = 986;
constexpr std::size_t kPacketIdOffset = 987;
constexpr std::size_t kPacketIdWidth = 9;
constexpr unsigned kMaxFromToLength = 35;  // the 36-byte fields keep their NUL
constexpr unsigned kMaxSubjectLength = 71;

constexpr unsigned kMaxAreaMessages = 65535;  // the index counts them in a word

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF, which code page bytes above 0x7F become where char is signed.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Overwrites as many bytes as it is given, so the record keeps its length as long as the field
// ends inside it. Past the end, replace would lengthen the string and the header would no longer
// be kInfHeaderSize bytes.
void put(std::string& record, std::size_t offset, const std::string& bytes) {
    record.replace(offset, bytes.size(), bytes);
}

// Starts from a record of zero bytes, so a field that is not set below reads as 0 or as empty
// text, and the order of the puts does not matter.
std::string infHeader(const PacketSpec& spec) {
    std::string h(kInfHeaderSize, '\0');
    put(h, 76, PadField(spec.login, 43));
    put(h, 119, PadField(spec.alias, 43));
    put(h, 184, WriteWord(spec.zone));
    put(h, 186, WriteWord(spec.net));
    put(h, 188, WriteWord(spec.node));
    put(h, 190, WriteWord(spec.point));
    put(h, 192, PadField(spec.sysop, 41));
    put(h, 235, PadField(spec.bbsName, 65));
    put(h, 307, WriteWord(spec.userFlags));
    // Name i goes to offset 1 + 13 * i, so the third one lies at 27 and the fifth ends before the
    // login at 76. Cutting to 12 characters leaves the last byte of the 13 to the padding; names
    // after the fifth are dropped.
    for (std::size_t i = 0; i < spec.readerFiles.size() && i < 5; ++i)
        put(h, 1 + 13 * i, PadField(spec.readerFiles[i].substr(0, 12), 13));
    put(h, kInfHeaderLengthOffset, WriteWord(kInfHeaderSize));
    put(h, kInfAreaLengthOffset, WriteWord(kInfAreaRecordSize));
    put(h, kMixLengthOffset, WriteWord(kMixRecordSize));
    put(h, kFtiLengthOffset, WriteWord(kFtiRecordSize));
    h[kInfVersionOffset] = static_cast<char>(kInfPacketLevel);
    h[kUsesUplOffset] = 1;
    h[kFromToLengthOffset] = static_cast<char>(kMaxFromToLength);
    h[kSubjectLengthOffset] = static_cast<char>(kMaxSubjectLength);
    // The id is padded to eight and the ninth byte is added by hand, so an id of full length still
    // ends in a NUL.
    put(h, kPacketIdOffset, PadField(upper(spec.id), kPacketIdWidth - 1) + '\0');
    return h;
}

// The fields are joined in file order and must add up to kInfAreaRecordSize, the step that the
// header announces to readers: 6 + 21 + 50 bytes of text, a two-byte word and the type byte make
// 80.
std::string infAreaRecord(const BuilderArea& area) {
    // The network type byte stays 0: FidoNet.
    return PadField(area.number, 6) + PadField(area.echoTag, 21) + PadField(area.title, 50) +
           WriteWord(area.flags) + std::string(1, '\0');
}

// Cuts before comparing, so two names that differ only after `width` bytes count as equal, as they
// would once stored in a field of that width.
std::string lowerCut(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, width));
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// An override is returned as it is, even where it disagrees with the messages; this lets a fixture
// hold an index with a wrong count.
unsigned personalCount(const PacketSpec& spec, const BuilderArea& area) {
    if (area.personalOverride) return *area.personalOverride;
    // The program compares the 36-byte "to" field; a door counts nothing for an empty name.
    const std::string login = lowerCut(spec.login, 36);
    const std::string alias = lowerCut(spec.alias, 36);
    return static_cast<unsigned>(
        std::count_if(area.messages.begin(), area.messages.end(), [&](const BuilderMessage& m) {
            // Without the test for an empty name, a message without an addressee would match a
            // spec that has no alias. A name equal to both login and alias still counts once, as
            // the predicate is asked once for a message.
            const std::string to = lowerCut(m.to, 36);
            return !to.empty() && (to == login || to == alias);
        }));
}

// The order of the appends is the record layout, so a field cannot be moved or left out without
// shifting those after it. The four text fields take 36 + 36 + 72 + 20 bytes, which puts the
// message number at offset 164. The offset and length are positions in .dat, worked out by the
// caller.
std::string ftiRecord(const BuilderMessage& m, unsigned number, std::size_t textOffset,
                      std::size_t textLength) {
    std::string r;
    r.reserve(kFtiRecordSize);
    r += PadField(m.from, 36);
    r += PadField(m.to, 36);
    r += PadField(m.subject, 72);
    r += PadField(m.date, 20);
    r += WriteWord(number);
    r += WriteWord(m.replyTo);
    r += WriteWord(0);  // next reply: doors leave it to the reader's threading
    r += WriteLong(static_cast<std::int64_t>(textOffset));
    r += WriteLong(static_cast<std::int64_t>(textLength));
    r += WriteWord(m.flags);
    r += WriteWord(m.zone);
    r += WriteWord(m.net);
    r += WriteWord(m.node);
    return r;
}

// The id and file names become paths when written into a folder.
void requirePlainName(const std::string& name) {
    // The set of refused characters is built with an explicit length of 3, because its last member
    // is a NUL, which would otherwise end the literal after the backslash.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::runtime_error("not a plain file name: '" + name + "'");
}

// The stream is closed before it is tested, so bytes that fail only when the buffer is flushed
// raise the error too. A failed open takes the same path, as it leaves the stream in a failed
// state.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The order of the entries is the order of the archive's members. `withExtras` is false when the
// names are about to become paths in a folder.
Entries packetEntries(const PacketSpec& spec, bool withExtras) {
    PacketFiles files = BuildPacketFiles(spec);
    const std::string base = upper(spec.id);
    Entries entries{{base + ".INF", std::move(files.inf)},
                    {base + ".MIX", std::move(files.mix)},
                    {base + ".FTI", std::move(files.fti)},
                    {base + ".DAT", std::move(files.dat)}};
    if (files.newFiles) entries.emplace_back("NEWFILES.BW", std::move(*files.newFiles));
    if (withExtras)
        entries.insert(entries.end(), spec.extraMembers.begin(), spec.extraMembers.end());
    return entries;
}

// Builds the .upl and the message files side by side, so that the file name in a record and the
// name of its entry come from the same string. Unlike packetEntries, it keeps the case of the id.
Entries replyEntries(const ReplySpec& spec) {
    std::string upl =
        SerializeUplHeader(MakeUplHeader(PadField(spec.login, 43), PadField(spec.alias, 43)));
    Entries messages;
    // Moves on only for replies without a name of their own: the names "", "a.msg" and "" give
    // 00001.msg, a.msg and 00002.msg.
    unsigned next = 1;
    for (const BuilderReply& reply : spec.replies) {
        UplRecord record;
        record.from = reply.from;
        record.to = reply.to;
        record.subject = reply.subject;
        record.destZone = reply.zone;
        record.destNet = reply.net;
        record.destNode = reply.node;
        record.destPoint = reply.point;
        record.messageAttributes = reply.attributes;
        record.date = reply.date;
        record.echoTag = reply.echoTag;
        record.areaFlags = reply.areaFlags;
        if (reply.fileName.empty()) {
            // Large enough for any 32-bit counter: ten digits, ".msg" and the NUL take 15 bytes.
            char name[16];
            std::snprintf(name, sizeof name, "%05u.msg", next++);
            record.fileName = name;
        } else {
            record.fileName = reply.fileName;
        }
        upl += SerializeUplRecord(record);
        messages.emplace_back(record.fileName, reply.text);
    }
    // The messages wait in their own list until here because the .upl, which stands first, is
    // complete only after the last reply.
    Entries entries{{spec.id + ".upl", std::move(upl)}};
    entries.insert(entries.end(), messages.begin(), messages.end());
    if (!spec.pdqEchoTags.empty())
        entries.emplace_back(spec.id + ".pdq", SerializePdqFile(spec.pdqFlags, spec.pdqEchoTags));
    return entries;
}

}  // namespace

// Replaces the CR LF pairs and copies everything else, a lone CR or LF included. With LineEnds::Cr
// and no final line end, "a\r\nb\r\n" becomes a blank, "a", CR, "b".
std::string DoorText(const PacketSpec& spec, const std::string& text) {
    const char* end = spec.lineEnds == LineEnds::Cr   ? "\r"
                      : spec.lineEnds == LineEnds::Lf ? "\n"
                                                      : "\r\n";
    std::string out = " ";
    // The result is never longer than this, since a two-byte pair is replaced by two bytes at most
    // and one blank is added.
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // At the last character compare sees a single byte, which cannot equal the pair, so the
        // test does not read past the end.
        if (text.compare(i, 2, "\r\n") != 0) {
            out += text[i];
            continue;
        }
        // Steps onto the LF, which makes i + 1 the first byte after the pair. The line end is left
        // out only when nothing follows and finalLineEnd is off; line ends inside the text are
        // always written.
        ++i;
        if (spec.finalLineEnd || i + 1 < text.size()) out += end;
    }
    return out;
}

// Works in two passes over the areas. The first writes the INF records, checks the limits and adds
// up the sizes; the second appends index entries, message headers and texts together, so the
// current size of one file serves as the offset stored in another.
PacketFiles BuildPacketFiles(const PacketSpec& spec) {
    PacketFiles files;
    files.inf = infHeader(spec);
    std::size_t messageCount = 0, textBytes = 0;
    for (const BuilderArea& area : spec.areas) {
        files.inf += infAreaRecord(area);
        if (area.messages.size() > kMaxAreaMessages)
            throw std::runtime_error("area " + area.echoTag + " holds more than 65535 messages");
        if (!area.inIndex && !area.messages.empty())
            throw std::runtime_error("area " + area.echoTag + " has messages but no index entry");
        messageCount += area.messages.size();
        // One byte more than the text for the leading blank. The sum is an upper bound, as shorter
        // line ends shrink the text; it only sizes the reserve below.
        for (const BuilderMessage& m : area.messages) textBytes += m.text.size() + 1;
    }
    files.fti.reserve(messageCount * kFtiRecordSize);
    files.dat.reserve(textBytes);

    for (const BuilderArea& area : spec.areas) {
        // Such an area keeps its INF record but gets no index entry, whatever inIndex says.
        if (area.messages.empty()) continue;
        files.mix += PadField(area.number, 6);
        files.mix += WriteWord(static_cast<unsigned>(area.messages.size()));
        files.mix += WriteWord(personalCount(spec, area));
        // The size of .fti before this area's headers are added is the byte offset of its first
        // one: after an earlier area of three messages it is 3 * kFtiRecordSize.
        files.mix += WriteLong(static_cast<std::int64_t>(files.fti.size()));
        unsigned position = 0;
        for (const BuilderMessage& m : area.messages) {
            // Goes up for messages with a number of their own as well, so numbers given as 0, 50,
            // 0 are written as 1, 50, 3.
            ++position;
            // Texts lie back to back from offset 0; the offset and length take in the blank.
            const std::size_t offset = files.dat.size();
            files.dat += DoorText(spec, m.text);
            files.fti +=
                ftiRecord(m, m.number ? m.number : position, offset, files.dat.size() - offset);
        }
    }
    files.newFiles = spec.newFiles;
    return files;
}

// Entries are only registered in the loop; libzip reads and compresses the data in zip_close.
// Errors after the open go through `fail`, which gives up the archive handle before it throws.
void WriteZip(const std::filesystem::path& zipPath, const Entries& entries, int level) {
    int error = 0;
    zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za) throw std::runtime_error("cannot create " + zipPath.string());
    auto fail = [&](const std::string& what) {
        // Copied into a string first, because the text belongs to the archive handle that
        // zip_discard frees.
        const std::string reason = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(what + ": " + reason);
    };
    for (const auto& [name, bytes] : entries) {
        // The buffers stay alive in `entries` until zip_close has written them.
        zip_source_t* source = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!source) fail("cannot add " + name);
        // Without the overwrite flag libzip refuses a name that is already in the archive, so a
        // duplicate entry ends in an exception and does not replace the first.
        const zip_int64_t index = zip_file_add(za, name.c_str(), source, 0);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a refusal it
            // still belongs to this function.
            zip_source_free(source);
            fail("cannot add " + name);
        }
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level)) < 0)
            fail("cannot compress " + name);
    }
    // A failed zip_close leaves the handle open, so `fail` can still read the reason from it and
    // discard it.
    if (zip_close(za) < 0) fail("cannot write " + zipPath.string());
}

void WritePacket(const PacketSpec& spec, const std::filesystem::path& zipPath, int level) {
    WriteZip(zipPath, packetEntries(spec, true), level);
}

namespace {

// Sets an exact width both ways: shorter text is filled with blanks, longer text is cut. The fixed
// columns of the QWK header depend on that.
std::string Blanked(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// "22 Dec 26  10:00:00" as a QWK header's "MM-DD-YY" and "HH:MM".
std::pair<std::string, std::string> QwkDate(const std::string& fti) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // January stands in when no month name matches. Short dates have fallbacks too: year 26 below
    // nine characters and time 00:00 below sixteen. For "22 Dec 26  10:00:00" the month lies at 3,
    // the year at 7 and the time at 11, giving "12-22-26" and "10:00".
    int month = 1;
    for (int i = 0; i < 12; ++i)
        if (fti.size() >= 6 && fti.compare(3, 3, kMonths[i]) == 0) month = i + 1;
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%s-%s", month, fti.substr(0, 2).c_str(),
                  fti.size() >= 9 ? fti.substr(7, 2).c_str() : "26");
    return {date, fti.size() >= 16 ? fti.substr(11, 5) : "00:00"};
}

}  // namespace

// MESSAGES.DAT is a run of 128-byte blocks: one block for the packet, then for a message one
// header block and its text filled up to whole blocks. The function keeps to this unit throughout,
// as a reader finds the next header by counting blocks.
QwkPacketMembers BuildQwkPacketFiles(const PacketSpec& spec) {
    QwkPacketMembers q;
    // The line before the conference list holds the number of conferences less one, so three areas
    // give 2.
    std::string control = spec.bbsName + "\r\nSomewhere\r\n555-0100\r\n" + spec.sysop +
                          ", Sysop\r\n0000," + spec.id + "\r\n12-22-2026,10:00:00\r\n" +
                          spec.login + "\r\n\r\n0\r\n0\r\n" +
                          std::to_string(static_cast<long>(spec.areas.size()) - 1) + "\r\n";
    for (const BuilderArea& area : spec.areas)
        control += std::to_string(AreaNumberValue(area.number)) + "\r\n" + area.title + "\r\n";
    q.control = control + "HELLO\r\nBBSNEWS\r\nGOODBYE\r\n";
    q.doorId =
        "DOOR = Builder\r\nVERSION = 1.0\r\nCONTROLNAME = BUILDER\r\n"
        "CONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n";
    q.messages = Blanked("Produced by the Velmorinth packet builder", 128);
    bool longFields = false;
    for (const BuilderArea& area : spec.areas) {
        const unsigned conference = static_cast<unsigned>(AreaNumberValue(area.number));
        unsigned number = 0;
        for (const BuilderMessage& m : area.messages) {
            ++number;
            std::string text;
            // Collects the lines that must stand above the body: long From, To and Subject values
            // in full, since the header has room for 25 bytes of them, and the converted MSGID and
            // REPLY lines.
            std::string top;
            for (const auto& [value, key] :
                 {std::pair{&m.from, "From: "}, {&m.to, "To: "}, {&m.subject, "Subject: "}})
                if (value->size() > 25) {
                    top += key + *value + "\xE3";
                    longFields = true;
                }
            std::string body = m.text;
            std::size_t at = 0;
            // Runs once more when `at` equals the size, as it does after a final CR LF. For
            // "Hi\r\n" the second turn finds an empty line with `end` at the size, and the last
            // condition below drops it; an empty line inside the text has `end` before the size
            // and is kept.
            while (at <= body.size()) {
                std::size_t end = body.find("\r\n", at);
                if (end == std::string::npos) end = body.size();
                std::string line = body.substr(at, end - at);
                if (line.rfind("\x01MSGID:", 0) == 0 || line.rfind("\x01REPLY:", 0) == 0)
                    top += "@" + line.substr(1) + "\xE3";
                else if (!line.empty() && line[0] == '\x01')
                    ;  // other kludges stay with the FidoNet side
                else if (end < body.size() || !line.empty())
                    text += line + "\xE3";
                at = end + 2;
            }
            // An empty line parts the kludge lines from the body.
            if (!top.empty()) text = top + "\xE3" + text;
            // Keeps one block of text even for an empty message, where the rounding below would
            // give 0 blocks.
            if (text.empty()) text = "\xE3";
            // Rounds up: 128 bytes take one block, 129 take two.
            const std::size_t blocks = (text.size() + 127) / 128;
            text.resize(blocks * 128, ' ');
            const auto [date, time] = QwkDate(m.date);
            const unsigned shown = m.number ? m.number : number;
            // The pieces must add up to 128 bytes: 1 + 7 + 8 + 5, three names of 25, 12, 8, 6, 1,
            // 2 and 3. A changed width would shift every block after it.
            std::string h;
            h += (m.flags & 1) ? '*' : ' ';
            h += Blanked(std::to_string(shown), 7);
            h += Blanked(date, 8);
            h += Blanked(time, 5);
            h += Blanked(m.to.substr(0, 25), 25);
            h += Blanked(m.from.substr(0, 25), 25);
            h += Blanked(m.subject.substr(0, 25), 25);
            h += std::string(12, ' ');
            h += Blanked(m.replyTo ? std::to_string(m.replyTo) : "0", 8);
            // The stored count takes in the header block itself, so a message with two blocks of
            // text says 3.
            h += Blanked(std::to_string(blocks + 1), 6);
            h += '\xE1';
            // Low byte first: conference 300 is written as 0x2C, 0x01.
            h += static_cast<char>(conference & 0xFF);
            h += static_cast<char>((conference >> 8) & 0xFF);
            h += "   ";
            q.messages += h + text;
        }
    }
    // A QWKE door names the alias (classic QWK has none) and takes the long fields.
    if (longFields || !spec.alias.empty()) q.toReader = "ALIAS " + spec.alias + "\r\n";
    return q;
}

// Optional members are added only when there is something to hold: TOREADER.EXT when its text is
// not empty, NEWFILES.DAT when the spec has the optional set, even to an empty string.
void WriteQwkPacket(const PacketSpec& spec, const std::filesystem::path& zipPath) {
    const QwkPacketMembers q = BuildQwkPacketFiles(spec);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"CONTROL.DAT", q.control}, {"DOOR.ID", q.doorId}, {"MESSAGES.DAT", q.messages}};
    if (!q.toReader.empty()) entries.emplace_back("TOREADER.EXT", q.toReader);
    if (spec.newFiles) entries.emplace_back("NEWFILES.DAT", *spec.newFiles);
    for (const auto& extra : spec.extraMembers) entries.push_back(extra);
    WriteZip(zipPath, entries);
}

void WritePacketFiles(const PacketSpec& spec, const std::filesystem::path& folder) {
    // The id is the start of the file names, so it is checked before the folder is made; a refused
    // id leaves nothing on disk.
    requirePlainName(spec.id);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : packetEntries(spec, false)) writeFile(folder / name, bytes);
}

void WriteReplyFiles(const ReplySpec& spec, const std::filesystem::path& folder) {
    requirePlainName(spec.id);
    const Entries entries = replyEntries(spec);
    // All names are checked before the first write, so one bad reply name does not leave a
    // half-written outbox.
    for (const auto& entry : entries) requirePlainName(entry.first);
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : entries) writeFile(folder / name, bytes);
}

void WriteReplyPacket(const ReplySpec& spec, const std::filesystem::path& zipPath) {
    WriteZip(zipPath, replyEntries(spec));
}

}  // namespace vm::testing
