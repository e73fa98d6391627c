// Writes the starting corpus of every fuzz target, made by the packet builder as a mail door
// would write the files: `vm_fuzz_seeds <folder>` fills <folder>/<target>/.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/pdq.h"
#include "fuzz_support.h"
#include "personal/address_book.h"
#include "personal/taglines.h"
#include "reading/rtf_document.h"
#include "settings/settings.h"
#include "store/files.h"
#include "support/packet_builder.h"
#include "support/qwk_fixture.h"

using namespace vm;
using namespace vm::fuzz;
using namespace vm::testing;

namespace {

// Set once in main before the first Seed call; until then it is empty, and Seed would write
// relative to the current folder.
fs::path root;

// Creates the target's folder on demand, so callers need no set-up. Put truncates, so a name used
// twice within one target keeps just the later bytes; names have to differ for both seeds to
// survive.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = root / target;
    fs::create_directories(folder);
    Put(folder / name, bytes);
}

// A file that can't be read yields an empty string, so the seed made from it is empty rather than
// the run stopping.
std::string FileBytes(const fs::path& file) {
    return ReadWholeFile(file).value_or("");
}

// The smallest packet, written by hand so that other seeds can rely on it: its area FIDO_CHAT is
// the echo tag that Replies answers to, and its middle message alone is addressed to the login
// name used there.
PacketSpec Small() {
    PacketSpec spec;
    spec.id = kBbs;
    BuilderArea area;
    area.number = "12";
    area.echoTag = "FIDO_CHAT";
    area.title = "Fido Chat";
    for (int i = 0; i < 3; ++i) {
        BuilderMessage m;
        m.from = "Ann";
        m.to = i == 1 ? "John Reader" : "All";
        m.subject = "Subject " + std::to_string(i);
        m.zone = 2;
        m.net = 332;
        m.node = 7;
        // Braces and backslash are control characters in RTF, so this line has to be escaped
        // wherever the text becomes a document. The others bring a control line starting with byte
        // 1, a quote and a tagline.
        m.text = "\x01MSGID: 2:332/7 1234abcd\r\nHello {world} \\ there\r\n> quoted\r\n... tag\r\n";
        area.messages.push_back(m);
    }
    BuilderArea empty;
    empty.number = "3";
    empty.echoTag = "LOCAL";
    empty.title = "Local";
    empty.inIndex = false;
    spec.areas = {area, empty};
    spec.newFiles = "FILE1.ZIP  A file\r\nFILE2.ZIP  Another\r\n";
    return spec;
}

std::vector<PacketSpec> Packets() {
    PacketSpec demo = DemoPacket();
    // Both built packets get the shared id, because the targets work on that one BBS and the reply
    // files carry it too.
    demo.id = kBbs;
    PacketSpec generated = GeneratedPacket(40, 4, 20, 20, 400, 25, 7);
    generated.id = kBbs;
    // The order counts: the position becomes the tag in the seed names, and the lifecycle seeds
    // take entries 0 and 1 by index, leaving out the generated packet.
    return {Small(), demo, generated};
}

// Three replies, the last one netmail with a net number, the first two echo mail with net 0. Main
// later cuts a copy down to two and depends on this order.
ReplySpec Replies() {
    ReplySpec spec;
    spec.id = kBbs;
    spec.login = "John Reader";
    for (int i = 0; i < 3; ++i) {
        BuilderReply r;
        r.from = "John Reader";
        r.to = "Ann";
        r.subject = "Re: Subject";
        r.echoTag = i == 2 ? "NETMAIL" : "FIDO_CHAT";
        r.zone = 2;
        r.net = i == 2 ? 332 : 0;
        r.node = 7;
        // A constant instead of the clock keeps the seeds equal from run to run: 20000 days and
        // five hours in seconds, 1728018000.
        r.date = 86400LL * 20000 + 18000;
        r.text = "Hello\r\n> AN> quoted\r\n\x01PID: x\r\n";
        spec.replies.push_back(r);
    }
    spec.pdqEchoTags = {"FIDO_CHAT"};
    return spec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    // Art as BBSes send it: ANSI with cursor moves, Avatar, @X, Ctrl-A, pipe and heart codes.
    Seed("bbs_screen", "ansi", std::string("\x41") + "\x1b[2J\x1b[1;36m\xc9\xcd\xbb\r\n\x1b[5;10H"
                                                 "\x1b[s\x1b[44mX\x1b[u\x1b[K\x1b[38;5;208mY\x1b[0m\x1a" "SAUCE");
    Seed("bbs_screen", "avatar", std::string("\x42") + "\x16\x01\x1f" "A\x19-\x10\x16\x08\x02\x05\x0c");
    Seed("bbs_screen", "codes", std::string("\x7c") + "@X1Fa@X07|12b|07\x01hc\x01n\x03" "1d\x03" "0");
    Seed("bbs_screen", "music", std::string("\xc1") + "\x1b[MT120 L8 CDEFG\x0e\x1b[?7hplain\ttab\b\r\n");
    const fs::path scratch = root / ".scratch";
    fs::create_directories(scratch);

    int n = 0;
    for (const PacketSpec& spec : Packets()) {
        const std::string tag = std::to_string(n++);
        const PacketFiles files = BuildPacketFiles(spec);
        // One digit for each message, counted from 1: area 12 gets marks 0, 1, 2 and 3, one more
        // than the three messages Small puts there.
        const std::string status = "12=0123\r\n1=11\r\n";
        // The number in the seed's name goes through char, so 0xC2 becomes -62 where char is
        // signed and 194 where it is not.
        for (char options : {'\0', '\x01', '\x0A', '\xC2'}) {
            Seed("packet", tag + "-" + std::to_string(int(options)),
                 JoinParts({files.inf, files.mix, files.fti, files.dat, status,
                            files.newFiles.value_or(""), std::string(1, options)}));
        }
        // Each pass reuses this file name, so the archive has to be read back before the next
        // packet is written.
        WritePacket(spec, scratch / "packet.zip");
        Seed("archive", "packet" + tag, FileBytes(scratch / "packet.zip"));
        Seed("pdq", tag, JoinParts({files.inf, SerializePdqFile(4, {"FIDO_CHAT"}), "\x01\x02"}));
        Seed("pdq", tag + "-none", JoinParts({files.inf, "", "\x00\x05"}));
    }

    const ReplySpec replies = Replies();
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    WriteReplyFiles(replies, out);
    const std::string inf = BuildPacketFiles(Small()).inf;
    // Five parts in all once the three messages are added. The second, the .upl, is used again
    // below for the hand-made zip.
    std::vector<std::string> parts = {inf, FileBytes(out / (std::string(kBbs) + ".upl"))};
    for (const char* name : {"00001.msg", "00002.msg", "00003.msg"})
        parts.push_back(FileBytes(out / name));
    for (char options : {'\0', '\x01', '\x02'}) {
        // Drops the option byte of the previous pass, so that the new one is again the sixth part;
        // otherwise the parts would pile up.
        parts.resize(5);
        parts.emplace_back(1, options);
        Seed("outbox", "replies-" + std::to_string(int(options)), JoinParts(parts));
    }
    WriteReplyPacket(replies, scratch / "reply.new");
    Seed("reply_packet", "replies", FileBytes(scratch / "reply.new"));
    Seed("archive", "replies", FileBytes(scratch / "reply.new"));
    // Names that climb out of the folder, with either slash, or lie in a subfolder stand beside
    // two plain ones, so one archive mixes both kinds.
    WriteZip(scratch / "hostile.zip", {{"../escape.msg", "x"},
                                       {"sub/00001.msg", "y"},
                                       {"..\\win.msg", "z"},
                                       {"FZ.upl", parts[1]},
                                       {"00001.msg", "hello\r\n"}});
    Seed("reply_packet", "hostile", FileBytes(scratch / "hostile.zip"));
    Seed("archive", "hostile", FileBytes(scratch / "hostile.zip"));

    {
        using namespace vm::qwk_fixture;
        std::string rep = TextBlocks("VELM");
        rep += Header(' ', " 1001", "12-31-26", "21:32", "Bj\x94rn", "Test User", "Re: Sale",
                      " 201", "2", 1001);
        // Byte E3 ends a line in QWK text. These 36 bytes fit one 128-byte block, which with the
        // header block makes the "2" given to Header.
        rep += TextBlocks("Thanks.\xE3 \xE3--- MultiMail/Linux v0.52\xE3");
        // The empty strings hold their places, so the reply file stays the sixth part; the next
        // seed fills both of them.
        Seed("qwk", "example", JoinParts({kExampleControl, ExampleMessages(), "", kExampleDoorId,
                                          "", rep}));
        Seed("qwk", "qwke-headers",
             JoinParts({kExampleControl, ExampleMessages(),
                        "[80]\nUtf8 = true\nSubject: A long subject of the e-mail\n"
                        "Message-ID: <1@x>\n[180]\nIn-Reply-To: <1@x>\n",
                        kExampleDoorId, "ALIAS Tester\r\nAREA 1001 aXE\r\nAREA 0 pP\r\n", rep}));
    }
    // The status text also has an empty line, a blank before area 7 and a line ended by a line
    // feed alone.
    Seed("status", "plain",
         JoinParts({"12=0123\r\n1=11\r\n\r\n 7=2\n",
                    "\x0C\x00\x02\x00\x01"
                    "0123"}));
    Seed("status", "empty", JoinParts({"", "\x01\x00\x00\x00\x01"}));

    Seed("rtf", "message", MessageDocument("Courier New", 18, [] {
             std::string body;
             AppendMessageLine(body, "Hello {world} \\ \xE9t\xE9");
             AppendMessageLine(body, "> quoted line");
             AppendMessageLine(body, "... a tagline");
             return body;
         }()));
    Seed("rtf", "info",
         MessageInfoDocument("MS Sans Serif", 16, MsgidHeaderBlock("2:332/7 12ab"),
                             "22 Dec 26  10:00:00", "Fido Chat"));
    // Plain texts for the round trip: the first byte picks a message (even) or a reply (odd).
    const std::string text =
        "Hello {world} \\ \xE9t\xE9\n> AN> quoted\n... a tagline\n" + std::string(170, 'w') + "\n\n";
    // The run of 170 letters offers no blank to wrap at, and the doubled newline leaves an empty
    // line at the end.
    Seed("rtf", "text-message", "\x02" + text);
    Seed("rtf", "text-reply", "\x03" + text);
    Seed("rtf", "bbs", BbsInfoDocument("MS Sans Serif", 16, "Sam Sysop", "John", "Johnny"));
    Seed("rtf", "reply", ReplyDocument("Courier New", 18, [] {
             std::string body;
             AppendReplyLine(body, " AN> quoted");
             AppendReplyLine(body, "plain");
             return body;
         }()));

    // The packet's life: its files and marks, a reply packet of two waiting messages (one of
    // them a private netmail reply of another reader), and the control bytes: the fault's
    // step, its size limit (or the file operation to die before), and the flags (kill,
    // lower-case names, "Yes" to the question, kill between file operations).
    ReplySpec two = replies;
    // Keeps the two echo replies and loses the netmail one, which is why the second is turned into
    // netmail here.
    two.replies.resize(2);
    two.replies[1].echoTag = "NETMAIL";
    two.replies[1].net = 332;
    two.replies[1].attributes = 2 | 16;
    // A folder apart from the first reply set, whose .upl has the same name and whose third
    // message has no place here.
    const fs::path lifeOut = scratch / "life";
    fs::create_directories(lifeOut);
    WriteReplyFiles(two, lifeOut);
    const std::string upl = FileBytes(lifeOut / (std::string(kBbs) + ".upl"));
    n = 0;
    // The braces copy each packet into the list, so the loop doesn't refer into the temporary
    // vectors, which are gone by then.
    for (const PacketSpec& spec : {Packets()[0], Packets()[1]}) {
        const PacketFiles files = BuildPacketFiles(spec);
        const std::string tag = std::to_string(n++);
        const std::string marks = "\x01\x02\x03\x00\x01\x02\x03";
        // The explicit length 4 keeps the zero bytes; without it each string would end at its
        // first one. With the 3 times 24 controls added below, each packet gets 79.
        std::vector<std::string> controls = {
            std::string("\0\0\0\0", 4),         std::string("\x05\x00\x10\x00", 4),
            std::string("\x0A\x01\x00\x02", 4), std::string("\x04\x10\x00\x01", 4),
            std::string("\x03\x00\x00\x05", 4), std::string("\x03\x01\x00\x01", 4),
            std::string("\x0B\x02\x00\x00", 4)};
        // Killed before each of the first file operations of loading the reply packet, of
        // packing and emptying Out at the root, and of the exit.
        for (const char step : {'\x03', '\x0B', '\x0C'})
            for (char op = 0; op < 24; ++op) controls.push_back(std::string{step, '\0', op, '\x09'});
        for (const std::string& control : controls) {
            // The second control byte isn't in the name: 05 00 10 00 for packet 0 gives
            // "0-5-16-0". Two controls that differ in that byte alone would overwrite each other.
            Seed("lifecycle", tag + "-" + std::to_string(int(control[0])) + "-" +
                                  std::to_string(int(control[2])) + "-" +
                                  std::to_string(int(control[3])),
                 JoinParts({files.inf, files.mix, files.fti, files.dat, "12=0123\r\n", upl,
                            FileBytes(lifeOut / "00001.msg"), FileBytes(lifeOut / "00002.msg"),
                            control + marks}));
        }
    }

    const fs::path ini = scratch / "Velmorinth.ini";
    WindowState window;
    window.winState = 2;
    Settings settings;
    settings.SortingColumn = 2;
    WriteSettings(ini, settings, window);
    Seed("settings", "written", FileBytes(ini));
    // Numbers in unexpected forms, a known key under a foreign section, and the program's section
    // a second time in lower case.
    Seed("settings", "odd",
         "[Velmorinth]\r\nSortingColumn= 3.5\r\nWinX=-1e9\r\nHorRazio=abc\r\n"
         "[Other]\r\nDefDest=x\r\n[velmorinth]\r\nSaveSettings=0\r\n");

    Seed("address_book", "two",
         WriteAddressBookRecord({"Ann Other", "2:332/7", "A friend\r\nfrom the club"}) +
             WriteAddressBookRecord({"Bob", "1:105/42.1", ""}));
    // A whole record followed by five stray bytes, as if the next one had been cut off.
    Seed("address_book", "torn", WriteAddressBookRecord({"Ann", "2:332/7", "x"}) + "Cid  ");
    Seed("taglines", "three", WriteTaglines({"A tagline", "Another \"quoted\" one", "x"}));
    // 98 characters, with distinct words at the end so that a cut shows.
    Seed("taglines", "long", WriteTaglines({std::string(90, 'L') + " the end", "short"}));
    // Written raw, not through WriteTaglines, to get an empty tagline, one without quotes, an
    // unclosed quote and a lone carriage return.
    Seed("taglines", "odd", "\"\"\r\nx\r\n\"unclosed\n\"\"\"\r");
    Seed("signatures", "plain", JoinParts({"John", "John Reader\r\n2:332/100\r\n", "Bye\r\nJohn"}));
    // Whatever becomes of the name, the target also stores the second part as plain.SIG, so its
    // mixed line ends are read anyway.
    Seed("signatures", "odd", JoinParts({"../up", "a\rb\nc", ""}));

    std::error_code ec;
    // With the error code a failed removal doesn't throw; the seeds are already in place by now.
    fs::remove_all(scratch, ec);
    return 0;
}
