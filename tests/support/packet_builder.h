// The packet builder: writes Blue Wave mail packets and reply packets from a compact
// description, as real mail doors write them. The fixture source of every test and benchmark,
// and of the demo packet.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vm::testing {

struct BuilderMessage {
    std::string from, to, subject;
    std::string date = "22 Dec 26  10:00:00";  // as the BBS writes it, never parsed
    unsigned number = 0;                       // 0: numbered 1, 2, ... within the area
    unsigned replyTo = 0;
    unsigned flags = 0;
    unsigned zone = 0, net = 0, node = 0;  // sender's address
    // The message text, lines ended by CR LF; kludge lines (^A...) first. The builder stores a
    // leading blank before it (the FTI offset points at that blank and the length counts it).
    std::string text;
};

// Blue Wave area flag bits as doors set them in the INF area record.
inline constexpr unsigned kAreaScanning = 0x0001;  // subscribed: the door packs the area
inline constexpr unsigned kAreaEcho = 0x0008;
inline constexpr unsigned kAreaNetmail = 0x0010;
inline constexpr unsigned kAreaPost = 0x0020;  // the user may write here

struct BuilderArea {
    std::string number;  // the 6-byte area number field's text, e.g. "1" or "012"
    std::string echoTag;
    std::string title;
    unsigned flags = 1;  // bit 0: subscribed at the BBS
    std::vector<BuilderMessage> messages;
    // The personal count stored in the index; by default the number of messages addressed to
    // the login or alias name (any case).
    std::optional<unsigned> personalOverride;
    // False: the area has an INF record but no index entry (no messages in this packet).
    // An area without messages never gets an index entry; one with messages must be indexed.
    bool inIndex = true;
};

// How the texts' lines end in .dat. Doors mostly end them with a lone CR; some with CR LF,
// those of Unix systems with LF.
enum class LineEnds { CrLf, Cr, Lf };

struct PacketSpec {
    std::string id = "DEMO";  // the BBS id: base name of every member
    std::string bbsName = "Velmorinth Demo BBS";
    std::string sysop = "Sam Sysop";
    std::string login = "John Reader";
    std::string alias = "Johnny";
    unsigned zone = 2, net = 332, node = 100, point = 0;
    unsigned userFlags = 0;
    std::vector<BuilderArea> areas;
    std::optional<std::string> newFiles;                            // newfiles.bw content
    std::vector<std::pair<std::string, std::string>> extraMembers;  // further archive entries
    // The files the INF header names for the reader to show (at most five of 12 characters).
    std::vector<std::string> readerFiles;
    // Every text's CR LF line ends are written as these; without `finalLineEnd` a text's last
    // line has none, and the next text follows it at once.
    LineEnds lineEnds = LineEnds::CrLf;
    bool finalLineEnd = true;
};

// A message text as it lies in .dat: the door's leading blank, then the text with the
// packet's line ends.
std::string DoorText(const PacketSpec& spec, const std::string& text);

// The four Blue Wave files of a packet (and newfiles.bw), as bytes.
struct PacketFiles {
    std::string inf, mix, fti, dat;
    std::optional<std::string> newFiles;
};

// Throws std::runtime_error for what no door could write (an area of more than 65535
// messages, messages in an area kept out of the index).
PacketFiles BuildPacketFiles(const PacketSpec& spec);
// Writes the ZIP `zipPath` with upper-case member names `<ID>.INF`, `.MIX`, `.FTI`, `.DAT`,
// then `NEWFILES.BW` and the extra members, deflated at `level` (0: libzip's default, 1 the
// fastest). Throws std::runtime_error on failure.
void WritePacket(const PacketSpec& spec, const std::filesystem::path& zipPath, int level = 0);
// Writes the four files (and newfiles.bw) into a folder, as an unpacked packet. The extra
// members are left out: their names are not checked and must never become paths.
void WritePacketFiles(const PacketSpec& spec, const std::filesystem::path& folder);
// A ZIP of exactly these (name, bytes) entries, names taken as given (hostile ones too).
void WriteZip(const std::filesystem::path& zipPath,
              const std::vector<std::pair<std::string, std::string>>& entries, int level = 0);

struct BuilderReply {
    std::string from, to, subject;
    std::string echoTag;
    unsigned areaFlags = 0;
    unsigned zone = 0, net = 0, node = 0, point = 0;
    unsigned attributes = 0;
    long long date = 0;    // stored value: seconds since 1970 UTC
    std::string fileName;  // "00001.msg"; empty: numbered in order
    std::string text;
};

struct ReplySpec {
    std::string id = "DEMO";
    std::string login, alias;
    std::vector<BuilderReply> replies;
    std::vector<std::string> pdqEchoTags;  // written as <id>.pdq when not empty
    unsigned pdqFlags = 4;
};

// Writes `<id>.upl`, the message files and the optional `<id>.pdq` into a folder (an
// outbox), spelt as the program spells them. The id and the file names must be plain names.
void WriteReplyFiles(const ReplySpec& spec, const std::filesystem::path& folder);
// The same as a reply packet ZIP.
void WriteReplyPacket(const ReplySpec& spec, const std::filesystem::path& zipPath);

// The grammar of the compact text descriptions below, as `vm-packet --help` prints it.
extern const char* const kDescriptionGrammar;

// A packet description to a packet. Throws std::runtime_error naming the line of an error.
PacketSpec ParsePacketDescription(const std::string& text);
// A reply description (first statement `reply ID`) to a reply packet; errors as above.
ReplySpec ParseReplyDescription(const std::string& text);

// A small fictitious BBS with a few areas, personal messages, quotes, a tagline and MSGID
// lines: the demo packet shipped with the build.
PacketSpec DemoPacket();

// A generated packet for benchmarks: `areas` areas, the first holding `bigArea` messages, the
// rest sharing `totalMessages - bigArea`; texts of minBytes..maxBytes; `personalPercent` of
// the messages addressed to the user. Deterministic for a given seed.
// The same packet as a QWK door writes it: CONTROL.DAT (the areas as conferences, numbered
// by their area number), DOOR.ID, and MESSAGES.DAT block by block, each text's lines ended by
// 0xE3, its ^A MSGID and REPLY lines written as Synchronet's @MSGID: and @REPLY:, From, To
// and Subject longer than 25 bytes as QWKE kludge lines, with TOREADER.EXT naming the alias.
struct QwkPacketMembers {
    std::string control, doorId, messages, toReader;
};
QwkPacketMembers BuildQwkPacketFiles(const PacketSpec& spec);
// Writes the ZIP with upper-case member names, as Synchronet does.
void WriteQwkPacket(const PacketSpec& spec, const std::filesystem::path& zipPath);

PacketSpec GeneratedPacket(unsigned totalMessages, unsigned areas, unsigned bigArea,
                           unsigned minBytes, unsigned maxBytes, unsigned personalPercent,
                           unsigned seed = 1);

}  // namespace vm::testing
