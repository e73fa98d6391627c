#include "formats/reply_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/codecs.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

std::string Zeros(std::size_t n) {
    return std::string(n, '\0');
}

TEST(ReplyRecords, HeaderIsByteExact) {
    std::string login = std::string(43, 'L');
    std::string h = SerializeUplHeader(MakeUplHeader(login, PadField("Johnny", 43)));
    ASSERT_EQ(h.size(), kUplHeaderSize);
    EXPECT_EQ(h.substr(0, 30), Zeros(30));
    EXPECT_EQ(h[30], 0);  // version 0.91
    EXPECT_EQ(h[31], 91);
    EXPECT_EQ(h.substr(32, 80), PadField("Velmorinth 0.91", 80));
    EXPECT_EQ(ReadWord(h.substr(112, 2)), 256u);
    EXPECT_EQ(ReadWord(h.substr(114, 2)), 320u);
    EXPECT_EQ(h.substr(116, 44), login + '\0');
    EXPECT_EQ(h.substr(160, 44), PadField("Johnny", 44));
    EXPECT_EQ(h.substr(204, 16), PadField("Velmorinth", 16));
    EXPECT_EQ(h.substr(220), Zeros(36));
}

TEST(ReplyRecords, HeaderTakesLoginAndAliasFromTheUnpackedInf) {
    testing::TempFolder temp;
    testing::PacketSpec spec;
    spec.login = std::string(50, 'L');  // longer than the INF field: its 43 bytes are used
    spec.alias = "Johnny";
    testing::WritePacketFiles(spec, temp.Path());

    UplHeader h = MakeUplHeaderFromInf(ResolveNoCase(temp.Path(), spec.id + ".inf"));
    EXPECT_EQ(h.loginName, std::string(43, 'L') + '\0');
    EXPECT_EQ(FieldText(h.aliasName), "Johnny");

    // No packet of the BBS unpacked, or an INF cut short: zero names, the header is still made.
    for (const char* name : {"missing.inf", "short.inf"}) {
        // Only short.inf is created, with four bytes, so the loop covers both a file that does not
        // exist and one too short for the name fields.
        if (std::string(name) == "short.inf") std::ofstream(temp.Path() / name) << "tiny";
        std::string bytes = SerializeUplHeader(MakeUplHeaderFromInf(temp.Path() / name));
        ASSERT_EQ(bytes.size(), kUplHeaderSize);
        EXPECT_EQ(bytes.substr(116, 88), Zeros(88)) << name;
        EXPECT_EQ(bytes.substr(204, 10), "Velmorinth") << name;
    }
}

UplRecord SampleRecord() {
    UplRecord r;
    r.from = std::string(36, 'F');  // exactly the field: no zero byte
    r.to = "Sam Sysop";
    r.subject = "Re: " + std::string(72, 'S');  // longer than the field: cut
    r.destZone = 2;
    r.destNet = 332;
    r.destNode = 100;
    r.destPoint = 7;
    r.messageAttributes = kPrivateFlag + kNetmailFlag;
    r.date = 86400 + 18000;  // 1970-01-02 05:00:00 UTC
    r.fileName = "00007.msg";
    r.echoTag = "NETMAIL";
    r.areaFlags = 0x11;
    return r;
}

TEST(ReplyRecords, RecordIsByteExact) {
    std::string r = SerializeUplRecord(SampleRecord());
    ASSERT_EQ(r.size(), kUplRecordSize);
    EXPECT_EQ(r.substr(0, 36), std::string(36, 'F'));
    EXPECT_EQ(r.substr(36, 36), PadField("Sam Sysop", 36));
    EXPECT_EQ(r.substr(72, 72), "Re: " + std::string(68, 'S'));
    EXPECT_EQ(ReadWord(r.substr(144, 2)), 2u);
    EXPECT_EQ(ReadWord(r.substr(146, 2)), 332u);
    EXPECT_EQ(ReadWord(r.substr(148, 2)), 100u);
    EXPECT_EQ(ReadWord(r.substr(150, 2)), 7u);
    EXPECT_EQ(ReadWord(r.substr(152, 2)), 18u);
    EXPECT_EQ(r.substr(154, 2), Zeros(2));
    EXPECT_EQ(ReadLong(r.substr(156, 4)), 104400);
    EXPECT_EQ(r.substr(160, 4), Zeros(4));
    EXPECT_EQ(r.substr(164, 13), std::string("00007.msg") + Zeros(4));
    EXPECT_EQ(r.substr(177, 21), PadField("NETMAIL", 21));
    EXPECT_EQ(ReadWord(r.substr(198, 2)), 0x11u);
    EXPECT_EQ(r.substr(200), Zeros(120));
}

// A record file of an older Velmorinth kept local time plus five hours; converted once, its
// dates are UTC and its header names this reader, every other byte as it was.
TEST(ReplyRecords, OlderVelmorinthDatesBecomeUtcOnce) {
    UplHeader old = MakeUplHeader({}, {});
    old.versionByte1 = 90;
    old.versionByte2 = 0;
    old.readerName = "Velmorinth for Windows95 0.9 BETA";
    UplRecord r = SampleRecord();
    r.date = 1'790'000'000 + 18000;  // written at local 1'790'000'000
    const std::string bytes = SerializeUplHeader(old) + SerializeUplRecord(r);
    const auto utcFromLocal = [](long long local) { return local - 3600; };  // UTC+1
    const auto converted = UplWithUtcDates(bytes, utcFromLocal);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), bytes.size());
    EXPECT_EQ(ReadLong(converted->substr(256 + 156, 4)), 1'790'000'000 - 3600);
    EXPECT_EQ(converted->substr(0, 30), bytes.substr(0, 30));
    EXPECT_EQ(converted->substr(30, 2), std::string("\x00\x5b", 2));
    EXPECT_EQ(FieldText(converted->substr(32, 80)), "Velmorinth 0.91");
    EXPECT_EQ(converted->substr(112, 144 + 156), bytes.substr(112, 144 + 156));
    EXPECT_EQ(converted->substr(256 + 160), bytes.substr(256 + 160));
    EXPECT_FALSE(UplWithUtcDates(*converted, utcFromLocal));  // once only
    EXPECT_FALSE(UplWithUtcDates(SerializeUplHeader(MakeUplHeader({}, {})) + SerializeUplRecord(r),
                                 utcFromLocal));
}

TEST(ReplyRecords, FileReadsBackRecordByRecord) {
    UplRecord second = SampleRecord();
    second.fileName = "00008.msg";
    second.to = "All";
    std::ostringstream out;
    WriteUplHeader(out, MakeUplHeader({}, {}));
    WriteUplRecord(out, SampleRecord());
    WriteUplRecord(out, second);
    std::string file = out.str();
    ASSERT_EQ(file.size(), kUplHeaderSize + 2 * kUplRecordSize);
    file += std::string(100, 'x');  // a cut-off record is no record

    // Past the header lie 740 bytes, and 740 / 320 rounds down to 2. A size below the header, such
    // as 10, must give 0 and not a wrapped-around count.
    EXPECT_EQ(UplRecordCount(file.size()), 2u);
    EXPECT_EQ(UplRecordCount(10), 0u);
    auto records = ReadUplRecords(file);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(FieldText(records[0].fileName), "00007.msg");
    EXPECT_EQ(FieldText(records[1].fileName), "00008.msg");
    EXPECT_EQ(FieldText(records[1].to), "All");
    EXPECT_EQ(records[0].from, std::string(36, 'F'));
    EXPECT_EQ(records[0].date, 104400);
    EXPECT_EQ(records[0].destPoint, 7u);
    // Both sides are serialized before comparing because the sample still holds its 76-byte
    // subject, while the record read back has only the 72 bytes that were stored.
    EXPECT_EQ(SerializeUplRecord(records[0]), SerializeUplRecord(SampleRecord()));

    // The stream readers rely on position: the header has to be taken first, then each call takes
    // the next record. The third call meets only the 100 stray bytes and returns nothing.
    std::istringstream in(file);
    auto header = ReadUplHeader(in);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->recordLength, 320u);
    EXPECT_TRUE(ReadUplRecord(in));
    EXPECT_TRUE(ReadUplRecord(in));
    EXPECT_FALSE(ReadUplRecord(in));
}

// The next name is the highest number plus one, never a gap further down. Numbers are compared as
// numbers: by text 99999.msg would sort after 100000.msg, and 100000 would be given twice. Nine
// digits are no message file name, so after 99999999 there is no next name.
TEST(ReplyRecords, NextMessageFileNameFollowsTheHighestNumber) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {{}, "00001.msg"},
        {{"00001.msg", "00003.msg"}, "00004.msg"},
        {{"00001.msg", "00002.msg", "00003.msg"}, "00004.msg"},  // 00004 deleted again
        {{"00001.msg", "00003.msg", "00004.msg"}, "00005.msg"},  // 00002 deleted
        {{"BBS.upl", "BBS.pdq", "00002.MSG"}, "00003.msg"},
        // Foreign names would sort last and restart the numbering over a waiting message.
        {{"00001.msg", "00002.msg", "notes.msg", "T00009.msg", "0001.msg"}, "00003.msg"},
        {{"99999.msg"}, "100000.msg"},
        {{"100000.msg", "99999.msg"}, "100001.msg"},
        {{"99999999.msg"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // back() on an empty list is undefined, hence the test for the first case.
        EXPECT_EQ(NextMessageFileName(c.names), c.next) << (c.names.empty() ? "" : c.names.back());
    }
}

TEST(ReplyRecords, NextMessageFileNameInTheOutFolder) {
    testing::TempFolder temp;
    EXPECT_EQ(NextMessageFileNameIn(temp.Path() / "missing"), "00001.msg");
    for (const char* name : {"00001.msg", "00003.msg", "MYBBS.upl"}) {
        std::ofstream(temp.Path() / name) << "x";
    }
    // Counting this folder would make the answer 00010.msg.
    std::filesystem::create_directory(temp.Path() / "00009.msg");  // not a file
    EXPECT_EQ(NextMessageFileNameIn(temp.Path()), "00004.msg");
}

// A name has five to eight digits and then .msg, in small or capital letters; nothing may stand
// before the digits.
TEST(ReplyRecords, MessageFileNames) {
    for (const char* name : {"00001.msg", "00001.MSG", "12345678.msg"}) {
        EXPECT_TRUE(IsMessageFileName(name)) << name;
    }
    for (const char* name : {"0001.msg", "123456789.msg", "T00001.msg", "00001.txt", "../01.msg",
                             "0000a.msg", "00001msg"}) {
        EXPECT_FALSE(IsMessageFileName(name)) << name;
    }
}

// Other readers name their texts as they like; only a plain name inside Out that is none of the
// outbox's own files can be a waiting message's text.
TEST(ReplyRecords, WaitingMessageFileNames) {
    for (const char* name : {"00001.msg", "STDBB001.TXT", "reply.1", "T00001.msg", "x"}) {
        EXPECT_TRUE(IsWaitingMessageFileName(name)) << name;
    }
    // Both kinds of slash are refused, and the outbox's own endings in any mix of case. The length
    // 3 keeps the zero byte in the last string; without it the text would end at "a", a plain name
    // like the accepted "x".
    const std::vector<std::string> refused = {
        "", ".", "..", "../00001.msg", "/etc/passwd",         "a\\b.txt",
        "MYBBS.upl", "mybbs.PDQ", "MYBBS.tmp",    "replypacket.LOADING", std::string("a\0b", 3)};
    for (const std::string& name : refused) {
        EXPECT_FALSE(IsWaitingMessageFileName(name)) << name;
    }
}

// "Edit Header" rewrites the edited fields and keeps every other byte of another reader's record.
TEST(ReplyRecords, AnEditedHeaderKeepsTheFieldsTheDialogDoesNotEdit) {
    std::string old(kUplRecordSize, '\0');
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>('A' + i % 26);
    old.replace(152, 2, WriteWord(2 | 16 | 32 | 0x100));  // private, netmail, is-reply, other
    UplRecord edited;
    edited.to = "New To";
    edited.subject = "New subject";
    edited.destZone = 3;
    edited.echoTag = "OTHER";
    edited.messageAttributes = kNetmailFlag;  // the Private box unticked
    const std::string out = ApplyEditedHeader(old, edited);
    const std::string fresh = SerializeUplRecord(edited);
    ASSERT_EQ(out.size(), kUplRecordSize);
    EXPECT_EQ(out.substr(0, 152), fresh.substr(0, 152));
    // Only the private bit follows the dialog here: 2 goes, while 32 and 0x100 stay although the
    // edited record does not carry them.
    EXPECT_EQ(ReadWord(out.substr(152, 2)), 16u | 32u | 0x100u);
    // These 23 bytes hold the date and the file name that ties the record to its text, so a change
    // here would part the two.
    EXPECT_EQ(out.substr(154, 23), old.substr(154, 23));    // netmail attributes to file name
    EXPECT_EQ(out.substr(177, 23), fresh.substr(177, 23));  // echo tag, area flags
    EXPECT_EQ(out.substr(200), old.substr(200));            // attached file to net_dest
}

// A message left in its area keeps the area flags its writer gave (MultiMail writes 0); only a
// move to another area takes the flags of the new one.
TEST(ReplyRecords, AnEditedHeaderInTheSameAreaKeepsItsAreaFlags) {
    UplRecord mine;
    // The tags differ only in case and count as the same area, so neither the stored spelling nor
    // the 0 may give way to the edited tag and 41.
    mine.echoTag = "fido_chat";
    mine.areaFlags = 0;
    const std::string old = SerializeUplRecord(mine);
    UplRecord edited;
    edited.subject = "Changed";
    edited.echoTag = "FIDO_CHAT";
    edited.areaFlags = 41;
    EXPECT_EQ(ApplyEditedHeader(old, edited).substr(177, 23), old.substr(177, 23));
    edited.echoTag = "NETMAIL";
    EXPECT_EQ(ApplyEditedHeader(old, edited).substr(177, 23),
              SerializeUplRecord(edited).substr(177, 23));
}

}  // namespace
}  // namespace vm
