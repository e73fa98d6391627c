// The packet builder writes what the program's readers read: these tests read built packets
// back with the record parsers, not with the builder's own code.
#include "support/packet_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "formats/pdq.h"
#include "formats/reply_records.h"
#include "support/fakes.h"

namespace vm::testing {
namespace {

// Builds one message from the address 2:332/5. The subject is made from m.from, not from the
// parameter, because the parameter has already been moved from by then.
BuilderMessage Msg(std::string from, std::string to, std::string text) {
    BuilderMessage m;
    m.from = std::move(from);
    m.to = std::move(to);
    m.subject = "Subject of " + m.from;
    m.zone = 2;
    m.net = 332;
    m.node = 5;
    m.text = std::move(text);
    return m;
}

// The shared packet for the tests below, which count on its exact shape: three areas with 3, 0 and
// 1 messages. That gives three area records, two index records and four message records, so an
// added area or message changes the sizes and offsets they expect.
PacketSpec SmallPacket() {
    PacketSpec spec;
    spec.id = "Mybbs";
    spec.userFlags = 3;
    BuilderArea general;
    general.number = "1";
    general.echoTag = "GENERAL";
    general.title = "General chat";
    general.flags = kAreaScanning | kAreaEcho;
    // The recipients test the personal count. "JOHNNY" and "john reader" differ only in case from
    // the alias and login the packet has by default, and "All" is neither.
    general.messages = {Msg("Anna", "All", "\x01MSGID: 2:332/5 1\r\nHello\r\n"),
                        Msg("Piet", "JOHNNY", "Hi Johnny\r\n"),
                        Msg("Olaf", "john reader", "Hi John\r\n")};
    // An area without messages keeps its area record in the INF but gets no record in the MIX.
    BuilderArea empty;
    empty.number = "2";
    empty.echoTag = "EMPTY";
    empty.title = "Nothing here";
    BuilderArea local;
    // The leading zero matters: the area record must keep the characters "012", while the index
    // value must read as decimal 12.
    local.number = "012";
    local.echoTag = "LOCAL";
    // An empty body is the edge case for text lengths: only the leading blank is stored, so its
    // length is 1.
    local.messages = {Msg("Sam", "All", "")};
    // An explicit number replaces the one given by place, which the test of the FTI records
    // checks.
    local.messages[0].number = 77;
    spec.areas = {general, empty, local};
    spec.newFiles = "FILE.ZIP  New file\r\n";
    return spec;
}

// Returns name and unpacked bytes in archive order, which callers rely on when they index the
// result by position.
std::vector<std::pair<std::string, std::string>> ReadZip(const std::filesystem::path& path) {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // GoogleTest's ASSERT macros need a function returning void, so a failed open is thrown
    // instead, and the framework reports the exception as a failure of the calling test.
    if (!za) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::pair<std::string, std::string>> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // The name belongs to the archive handle, so it is copied into a string before zip_close
        // releases it.
        entries.emplace_back(st.name, bytes);
    }
    zip_close(za);
    return entries;
}

// Binary mode keeps each CR LF and NUL as stored. A file that cannot be opened reads as an empty
// string, so a missing file shows up in the caller's comparison rather than as an error here.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(PacketBuilder, HeaderAndAreaRecordsReadBack) {
    const PacketFiles files = BuildPacketFiles(SmallPacket());
    // The empty area counts too, hence three records. This is an ASSERT because the fixed offsets
    // below make sense only if the size is right.
    ASSERT_EQ(files.inf.size(), kInfHeaderSize + 3 * kInfAreaRecordSize);
    const InfHeader h = ParseInfHeader(files.inf);
    EXPECT_EQ(FieldText(h.loginName), "John Reader");
    EXPECT_EQ(FieldText(h.aliasName), "Johnny");
    EXPECT_EQ(FieldText(h.sysopName), "Sam Sysop");
    EXPECT_EQ(FieldText(h.bbsName), "Velmorinth Demo BBS");
    EXPECT_EQ(h.zone, 2u);
    EXPECT_EQ(h.net, 332u);
    EXPECT_EQ(h.node, 100u);
    EXPECT_EQ(h.userFlags, 3u);
    // The record-size words of the Blue Wave INF header, which other readers step by.
    EXPECT_EQ(ReadWord(files.inf.substr(976, 2)), kInfHeaderSize);
    EXPECT_EQ(ReadWord(files.inf.substr(978, 2)), kInfAreaRecordSize);
    EXPECT_EQ(ReadWord(files.inf.substr(980, 2)), kMixRecordSize);
    EXPECT_EQ(ReadWord(files.inf.substr(982, 2)), kFtiRecordSize);
    // The id was given as "Mybbs"; the header carries it in capitals.
    EXPECT_EQ(FieldText(files.inf.substr(987, 9)), "MYBBS");

    // Area records are 80 bytes long, so the third starts 2 * 80 = 160 bytes after the header.
    const InfAreaRecord third =
        ParseInfAreaRecord(std::string_view(files.inf).substr(kInfHeaderSize + 160, 80));
    // The length 6 is needed because a plain literal would end at the first NUL, and the padding
    // is part of what is compared.
    EXPECT_EQ(third.areaNumber, std::string("012\0\0\0", 6));
    EXPECT_EQ(FieldText(third.echoTag), "LOCAL");
    const InfAreaRecord first =
        ParseInfAreaRecord(std::string_view(files.inf).substr(kInfHeaderSize, 80));
    EXPECT_EQ(FieldText(first.title), "General chat");
    EXPECT_EQ(first.flags, kAreaScanning | kAreaEcho);
}

// Reads the 14-byte index records at 0 and 14. The second belongs to the third area, since the
// empty one between them is skipped.
TEST(PacketBuilder, IndexSkipsEmptyAreasAndCountsPersonalInAnyCase) {
    const PacketFiles files = BuildPacketFiles(SmallPacket());
    ASSERT_EQ(files.mix.size(), 2 * kMixRecordSize);
    const MixRecord general = ParseMixRecord(files.mix.substr(0, 14));
    const MixRecord local = ParseMixRecord(files.mix.substr(14, 14));
    EXPECT_EQ(AreaNumberValue(general.areaNumber), 1);
    EXPECT_EQ(general.total, 3u);
    EXPECT_EQ(general.personal, 2u);  // "JOHNNY" and "john reader"
    EXPECT_EQ(general.ftiOffset, 0);
    EXPECT_EQ(AreaNumberValue(local.areaNumber), 12);
    EXPECT_EQ(local.total, 1u);
    EXPECT_EQ(local.personal, 0u);
    // The offset counts bytes in the FTI, not messages: the three records of the first area come
    // before this one.
    EXPECT_EQ(local.ftiOffset, static_cast<std::int32_t>(3 * kFtiRecordSize));

    PacketSpec overridden = SmallPacket();
    // The override replaces the counted value without being limited by it: 9 is stored although
    // the area has only three messages.
    overridden.areas[0].personalOverride = 9;
    EXPECT_EQ(ParseMixRecord(BuildPacketFiles(overridden).mix.substr(0, 14)).personal, 9u);
}

// Walks the FTI and checks that the texts lie end to end in the DAT. With the blank, the four
// lengths are 27, 12, 10 and 1, so the offsets are 0, 27, 39 and 49 and the DAT ends at 50.
TEST(PacketBuilder, EveryTextHasALeadingBlankThatItsOffsetAndLengthCount) {
    const PacketSpec spec = SmallPacket();
    const PacketFiles files = BuildPacketFiles(spec);
    ASSERT_EQ(files.fti.size(), 4 * kFtiRecordSize);
    // The order in which the builder must lay out messages: by area, then by place. The pointers
    // refer into spec, which therefore has to outlive them.
    const std::vector<const BuilderMessage*> messages = {
        &spec.areas[0].messages[0], &spec.areas[0].messages[1], &spec.areas[0].messages[2],
        &spec.areas[2].messages[0]};
    std::size_t expectedOffset = 0;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i);
        const FtiRecord r = ParseFtiRecord(files.fti.substr(i * kFtiRecordSize, kFtiRecordSize));
        EXPECT_EQ(static_cast<std::size_t>(r.textOffset), expectedOffset);
        EXPECT_EQ(static_cast<std::size_t>(r.textLength), messages[i]->text.size() + 1);
        EXPECT_EQ(files.dat[r.textOffset], ' ');
        // For the empty text this starts at 50, exactly the size of the DAT. substr allows that
        // position and returns an empty string; one byte further it would throw.
        EXPECT_EQ(files.dat.substr(r.textOffset + 1, r.textLength - 1), messages[i]->text);
        EXPECT_EQ(FieldText(r.from), messages[i]->from);
        EXPECT_EQ(FieldText(r.to), messages[i]->to);
        EXPECT_EQ(r.zone, 2u);
        EXPECT_EQ(r.net, 332u);
        EXPECT_EQ(r.node, 5u);
        expectedOffset += r.textLength;
    }
    // The last text must end where the DAT ends, so stray bytes after it would fail here.
    EXPECT_EQ(expectedOffset, files.dat.size());
    // Numbered by place unless a number is given.
    EXPECT_EQ(ParseFtiRecord(files.fti.substr(2 * kFtiRecordSize)).number, 3u);
    EXPECT_EQ(ParseFtiRecord(files.fti.substr(3 * kFtiRecordSize)).number, 77u);
}

// Three specs that must throw: messages in an area kept out of the index, too many messages in one
// area, and an id that leads out of the target folder.
TEST(PacketBuilder, RefusesWhatNoDoorWrites) {
    PacketSpec unindexed = SmallPacket();
    unindexed.areas[0].inIndex = false;
    EXPECT_THROW(BuildPacketFiles(unindexed), std::runtime_error);

    PacketSpec huge = SmallPacket();
    // 65536 is one more than a 16-bit word can hold; the area was empty before, so the count alone
    // makes this spec invalid.
    huge.areas[1].messages.resize(65536);
    EXPECT_THROW(BuildPacketFiles(huge), std::runtime_error);

    TempFolder temp;
    PacketSpec escaping = SmallPacket();
    escaping.id = "../x";
    EXPECT_THROW(WritePacketFiles(escaping, temp.Path()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(temp.Path().parent_path() / "x.INF"));
}

TEST(PacketBuilder, ArchiveHoldsUpperCaseMembersAndTheExtras) {
    TempFolder temp;
    PacketSpec spec = SmallPacket();
    // One extra has a path that climbs out of the folder and one is an ordinary name. The archive
    // must hold both unchanged, while writing to a folder must leave the first out.
    spec.extraMembers = {{"../evil.txt", "x"}, {"MYBBS.EXP", "1=010"}};
    WritePacket(spec, temp.Path() / "MYBBS.MO1");
    const auto entries = ReadZip(temp.Path() / "MYBBS.MO1");
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.first);
    // The order is compared as well as the names, since the checks below pick entries 0, 3 and 4
    // by position.
    EXPECT_EQ(names, (std::vector<std::string>{"MYBBS.INF", "MYBBS.MIX", "MYBBS.FTI", "MYBBS.DAT",
                                               "NEWFILES.BW", "../evil.txt", "MYBBS.EXP"}));
    const PacketFiles files = BuildPacketFiles(spec);
    EXPECT_EQ(entries[0].second, files.inf);
    EXPECT_EQ(entries[3].second, files.dat);
    EXPECT_EQ(entries[4].second, "FILE.ZIP  New file\r\n");

    // Unpacked into a folder, the hostile extra member stays out.
    WritePacketFiles(spec, temp.Path() / "work");
    EXPECT_EQ(ReadFile(temp.Path() / "work" / "MYBBS.FTI"), files.fti);
    // From "work", "../evil.txt" would land in the folder above, so that is where its absence is
    // checked.
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "evil.txt"));
}

// Two replies that differ where the records do: one without address or file name, one with both.
// The second starts as a copy of the first, so sender, recipient, subject, date and area flags are
// the same unless set again.
ReplySpec TwoReplies() {
    ReplySpec spec;
    spec.id = "MYBBS";
    spec.login = "John Reader";
    spec.alias = "Johnny";
    BuilderReply echo;
    echo.from = "John Reader";
    echo.to = "Anna";
    echo.subject = "Re: Hello";
    echo.echoTag = "GENERAL";
    echo.areaFlags = kAreaScanning | kAreaEcho;
    echo.date = 104400;
    echo.text = "Thanks\r\n";
    BuilderReply net = echo;
    net.echoTag = "NETMAIL";
    net.zone = 2;
    net.net = 332;
    net.node = 5;
    net.point = 7;
    net.attributes = kPrivateFlag | kNetmailFlag;
    // A given name is kept; the first reply has none and is named by its place, 00001.msg.
    net.fileName = "00009.msg";
    net.text = "Private\r\n";
    spec.replies = {echo, net};
    // The second tag is exactly 21 characters, the full width of its record, so no room is left
    // for a closing NUL.
    spec.pdqEchoTags = {"GENERAL", "A_TAG_OF_TWENTYONE_CH"};
    spec.pdqFlags = 7;
    return spec;
}

// Reads the upload file at literal offsets, so that a field written in the wrong place fails even
// if its neighbours are right.
TEST(ReplyBuilder, UploadRecordsSitAtTheirOffsets) {
    TempFolder temp;
    WriteReplyFiles(TwoReplies(), temp.Path());
    const std::string upl = ReadFile(temp.Path() / "MYBBS.upl");
    ASSERT_EQ(upl.size(), kUplHeaderSize + 2 * kUplRecordSize);
    EXPECT_EQ(static_cast<unsigned char>(upl[31]), 91);
    EXPECT_EQ(FieldText(upl.substr(32, 80)), "Velmorinth 0.91");
    EXPECT_EQ(ReadWord(upl.substr(112, 2)), 256u);
    EXPECT_EQ(ReadWord(upl.substr(114, 2)), 320u);
    // The whole 44-byte field is compared, so leftover bytes after the name would fail too.
    EXPECT_EQ(upl.substr(116, 44), PadField("John Reader", 44));
    EXPECT_EQ(upl.substr(160, 44), PadField("Johnny", 44));
    EXPECT_EQ(FieldText(upl.substr(204, 16)), "Velmorinth");

    const std::string first = upl.substr(kUplHeaderSize, kUplRecordSize);
    const std::string second = upl.substr(kUplHeaderSize + kUplRecordSize);
    EXPECT_EQ(FieldText(first.substr(0, 36)), "John Reader");
    EXPECT_EQ(FieldText(first.substr(36, 36)), "Anna");
    EXPECT_EQ(FieldText(first.substr(72, 72)), "Re: Hello");
    // These eight bytes are the four address words, zone, net, node and point, all zero because
    // the first reply sets none of them.
    EXPECT_EQ(first.substr(144, 8), std::string(8, '\0'));
    EXPECT_EQ(ReadWord(first.substr(152, 2)), 0u);
    EXPECT_EQ(ReadLong(first.substr(156, 4)), 104400);
    EXPECT_EQ(first.substr(164, 13), PadField("00001.msg", 13));
    EXPECT_EQ(FieldText(first.substr(177, 21)), "GENERAL");
    EXPECT_EQ(ReadWord(first.substr(198, 2)), kAreaScanning | kAreaEcho);
    // The rest of the record must be NUL: 200 bytes of fields and 120 of filling make the 320
    // stated in the header.
    EXPECT_EQ(first.substr(200), std::string(120, '\0'));

    EXPECT_EQ(ReadWord(second.substr(144, 2)), 2u);
    EXPECT_EQ(ReadWord(second.substr(146, 2)), 332u);
    EXPECT_EQ(ReadWord(second.substr(148, 2)), 5u);
    EXPECT_EQ(ReadWord(second.substr(150, 2)), 7u);
    // 18 is kPrivateFlag and kNetmailFlag together; the first reply has 0 here.
    EXPECT_EQ(ReadWord(second.substr(152, 2)), 18u);
    EXPECT_EQ(FieldText(second.substr(164, 13)), "00009.msg");

    EXPECT_EQ(ReadFile(temp.Path() / "00001.msg"), "Thanks\r\n");
    EXPECT_EQ(ReadFile(temp.Path() / "00009.msg"), "Private\r\n");
    const std::string pdq = ReadFile(temp.Path() / "MYBBS.pdq");
    ASSERT_EQ(pdq.size(), kPdqHeaderSize + 2 * kPdqRecordSize);
    EXPECT_EQ(ReadWord(pdq.substr(676, 2)), 7u);
    // The two 21-byte records follow directly. The full-width tag must be neither cut nor followed
    // by a NUL.
    EXPECT_EQ(pdq.substr(678), PadField("GENERAL", 21) + "A_TAG_OF_TWENTYONE_CH");
}

TEST(ReplyBuilder, PacketHoldsTheOutboxFilesAndNamesStayInTheFolder) {
    TempFolder temp;
    WriteReplyPacket(TwoReplies(), temp.Path() / "MYBBS.new");
    std::vector<std::string> names;
    for (const auto& e : ReadZip(temp.Path() / "MYBBS.new")) names.push_back(e.first);
    EXPECT_EQ(names,
              (std::vector<std::string>{"MYBBS.upl", "00001.msg", "00009.msg", "MYBBS.pdq"}));

    ReplySpec escaping = TwoReplies();
    // Only the second name is bad. From "out" it would resolve to 00002.msg in the temporary
    // folder, where the last check looks.
    escaping.replies[1].fileName = "../00002.msg";
    EXPECT_THROW(WriteReplyFiles(escaping, temp.Path() / "out"), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "00002.msg"));
}

TEST(DemoPacket, HoldsTheCasesAReaderShows) {
    const PacketSpec demo = DemoPacket();
    const PacketFiles files = BuildPacketFiles(demo);
    unsigned netmail = 0, echo = 0, local = 0, empty = 0;
    // Each area falls in one group only, and the order decides: emptiness comes before the flags,
    // and netmail before echo.
    for (const BuilderArea& a : demo.areas) {
        if (a.messages.empty())
            ++empty;
        else if (a.flags & kAreaNetmail)
            ++netmail;
        else if (a.flags & kAreaEcho)
            ++echo;
        else
            ++local;
    }
    EXPECT_GE(netmail, 1u);
    EXPECT_GE(echo, 1u);
    EXPECT_GE(local, 1u);
    EXPECT_GE(empty, 1u);

    unsigned personal = 0;
    // Adds up the personal counts from the built index, not from the spec, so the builder's
    // matching of names is tested as well.
    for (std::size_t at = 0; at < files.mix.size(); at += kMixRecordSize)
        personal += ParseMixRecord(files.mix.substr(at, kMixRecordSize)).personal;
    EXPECT_EQ(personal, 3u);  // to the login, to the alias, and to the login in small letters

    // Searches the whole DAT, so a case counts as present whichever message holds it. The patterns
    // that begin with CR LF match only at the start of a line after an earlier one.
    const auto has = [&](std::string_view what) {
        return files.dat.find(what) != std::string::npos;
    };
    EXPECT_TRUE(has("\r\nJR> "));
    EXPECT_TRUE(has("\r\n... "));
    EXPECT_TRUE(has("\x01MSGID: 2:332/5 "));
    EXPECT_TRUE(has("\r\n--- "));
    EXPECT_TRUE(has("\r\n * Origin: "));
    EXPECT_TRUE(files.newFiles.has_value());
    for (const BuilderArea& a : demo.areas)
        for (const BuilderMessage& m : a.messages) {
            // A text shorter than two characters makes the subtraction wrap, and substr then
            // throws, which fails the test as well.
            EXPECT_EQ(m.text.substr(m.text.size() - 2), "\r\n");
            if (m.text.find("MSGID") != std::string::npos) {
                EXPECT_EQ(m.text[0], '\x01');
            }
        }
}

// The arguments ask for 1000 messages in 5 areas, 600 of them in the first, texts of 100 to 400
// characters, 10 percent personal, and seed 7. Equal arguments must give equal bytes, and another
// seed must give other texts.
TEST(GeneratedPacket, IsDeterministicAndShapedAsAsked) {
    const PacketSpec a = GeneratedPacket(1000, 5, 600, 100, 400, 10, 7);
    const PacketSpec b = GeneratedPacket(1000, 5, 600, 100, 400, 10, 7);
    const PacketFiles fa = BuildPacketFiles(a), fb = BuildPacketFiles(b);
    EXPECT_EQ(fa.fti, fb.fti);
    EXPECT_EQ(fa.dat, fb.dat);
    EXPECT_NE(BuildPacketFiles(GeneratedPacket(1000, 5, 600, 100, 400, 10, 8)).dat, fa.dat);

    ASSERT_EQ(a.areas.size(), 5u);
    EXPECT_EQ(a.areas[0].messages.size(), 600u);
    std::size_t total = 0, personal = 0;
    for (const BuilderArea& area : a.areas) {
        total += area.messages.size();
        // With 600 in the first area and 1000 in all, the other four share 400, so a minimum of
        // 100 means exactly 100 each.
        EXPECT_GE(area.messages.size(), 100u);
        for (const BuilderMessage& m : area.messages) {
            EXPECT_GE(m.text.size(), 100u);
            EXPECT_LE(m.text.size(), 400u);
            personal += m.to == a.login;
        }
    }
    EXPECT_EQ(total, 1000u);
    // 10 percent of 1000 is 100; the wide margin leaves room for chance in the draw.
    EXPECT_GT(personal, 50u);
    EXPECT_LT(personal, 150u);

    // The limits of the ranges: a first-area size of 0 still puts all 20 messages in the only
    // area, equal bounds fix the text at 5 characters, and 100 percent addresses every message to
    // the login.
    const PacketSpec tiny = GeneratedPacket(20, 1, 0, 5, 5, 100);
    ASSERT_EQ(tiny.areas[0].messages.size(), 20u);
    for (const BuilderMessage& m : tiny.areas[0].messages) {
        EXPECT_EQ(m.text.size(), 5u);
        EXPECT_EQ(m.to, "John Reader");
    }
}

}  // namespace
}  // namespace vm::testing
