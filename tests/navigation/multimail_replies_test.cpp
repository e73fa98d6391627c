// A reply packet as MultiMail 0.52 writes it for a packet it was given as `velm.mo1`: the
// archive `velm.new` in lower case, the records `VELM.UPL` and the texts `00000.MSG`,
// `00001.MSG` in upper case, numbered from 0, the is-reply bit and reply-to number set, and the
// REPLY kludge kept in the netmail destination field.
#include <gtest/gtest.h>

#include <cstdint>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "navigation/packets_fixture.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "replies/reply_packet.h"
#include "replies/write_reply.h"
#include "session/refresh.h"
#include "support/compose_ok.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/raw_bytes.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;

struct MmRecord {
    std::string to, subject;
    unsigned zone, net, node, attributes;
    std::uint32_t date;
    std::string file, echoTag, reply;
};

std::string MultiMailUpl(const std::vector<MmRecord>& records) {
    std::string bytes = Field("", 10) + Field("&$+(", 20) + '\x00' + '\x34' +
                        Field("MultiMail/Linux", 80) + Word(256) + Word(320) +
                        Field("JOHN READER", 44) + Field("Johnny", 44) +
                        Field("MultiMail/Linux", 16) + std::string(36, '\0');
    for (const MmRecord& r : records)
        bytes += Field("JOHN READER", 36) + Field(r.to, 36) + Field(r.subject, 72) +
                 Word(r.zone) + Word(r.net) + Word(r.node) + Word(0) + Word(r.attributes) +
                 Word(0) + Long(r.date) + Long(1) + Field(r.file, 13) + Field(r.echoTag, 21) +
                 Word(0) + Field("", 13) + Field("", 6) + '\0' + Field(r.reply, 100);
    return bytes;
}

constexpr const char* kVelm = R"(packet VELM "Velm BBS" sysop "Sam Op" login "JOHN READER" lineends cr
area 1 NETMAIL "Netmail" flags 49
msg from "Ann Other" to "John Reader" subj "Your point" addr 2:332/7
| John, about your point.
area 5 FIDO_CHAT "Fido Chat" flags 41
msg from "Bob Smith" to "All" subj "Meeting on Saturday" addr 2:332/5
| Who comes on Saturday?
)";

std::vector<std::string> Entries(const fs::path& zip, const fs::path& into) {
    fs::create_directories(into);
    EmptyFolder(into);
    EXPECT_TRUE(ExtractAll(zip, into).ok) << zip;
    return ListFiles(into, "*");
}

// Both of MultiMail's waiting messages are listed and kept; a header edited here keeps what
// MultiMail wrote; our own message is numbered past its 00001.MSG, and everything goes back
// into its velm.new.
TEST(MultiMailReplies, ItsReplyPacketIsListedEditedExtendedAndWrittenBackWhole) {
    NavApp app;
    const PacketSpec spec = ParsePacketDescription(kVelm);
    app.Register(spec);
    app.AddPacket(spec, "velm.mo1", 60);
    const std::vector<MmRecord> records = {
        {"Bob Smith", "Re: Meeting on Saturday", 0, 0, 0, 0x20, 1798146950, "00000.MSG",
         "FIDO_CHAT", "REPLY: 2:332/5 12345678"},
        {"Ann Other", "Re: Your point", 2, 332, 7, 0x32, 1798146974, "00001.MSG", "NETMAIL",
         "REPLY: 2:332/7 0badcafe"}};
    const std::string upl = MultiMailUpl(records);
    WriteZip(app.downloads / "velm.new",
             {{"VELM.UPL", upl},
              {"00000.MSG", " -=> Bob Smith wrote to All <=-\r\n\r\n BS> Who comes?\r\n"
                            "Reply written in MultiMail.\r\n"},
              {"00001.MSG", " -=> Ann Other wrote to John Reader <=-\r\n\r\n"
                            "Reply written in MultiMail.\r\n"}});
    StartBrowser(app.ctx);
    app.prompts.answers = {Answer::No};
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "VELM:outbox");
    ASSERT_EQ(app.browser.list.Size(), 2u) << ::testing::PrintToString(app.prompts.Messages());

    const int netmail = app.browser.list.Rows()[0].Cell(3) == "Re: Your point" ? 0 : 1;
    ASSERT_EQ(app.browser.list.Rows()[netmail].Cell(3), "Re: Your point");
    app.browser.list.selected = netmail;
    auto header = OpenEditHeader(app.ctx);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->isPrivate);
    header->subject.text = "Re: Your point (2)";
    ASSERT_TRUE(ComposeOk(app.ctx, *header));

    OpenNode(app.ctx, "VELM.MO1");
    OpenNode(app.ctx, "VELM.MO1:5");
    auto form = OpenNewMessage(app.ctx);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->SelectAreaNumber(5));
    form->subject.text = "Ours";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    EXPECT_EQ(app.browser.list.Size(), 3u);

    OpenNode(app.ctx, "MyComputer");
    EXPECT_EQ(ListFiles(app.downloads, "*.new"), std::vector<std::string>{"velm.new"});
    const fs::path into = app.temp.Path() / "entries";
    EXPECT_EQ(Entries(app.downloads / "velm.new", into),
              (std::vector<std::string>{"00000.MSG", "00001.MSG", "00002.msg", "VELM.UPL"}));
    const std::string packed = NavApp::ReadFile(into / "VELM.UPL");
    ASSERT_EQ(packed.size(), 256u + 3 * 320u);
    std::string expected = upl;
    expected.replace(256 + 320 + 72, 72, Field("Re: Your point (2)", 72));
    EXPECT_EQ(packed.substr(0, 256 + 2 * 320), expected);
    EXPECT_EQ(FieldText(ParseUplRecord(std::string_view(packed).substr(256 + 2 * 320)).fileName),
              "00002.msg");
}



// Our reply to the same message carries what MultiMail's does, field for field, so that a door
// threads both alike: the is-reply bit (with private and netmail for a netmail), the answered
// message's number and the REPLY line with its MSGID; dates as seconds since 1970 UTC.
TEST(MultiMailReplies, OurRepliesCarryWhatMultiMailsDoForTheSameMessage) {
    NavApp app;
    const PacketSpec spec = ParsePacketDescription(R"(packet VELM "Velm BBS" sysop "Sam Op" login "JOHN READER" lineends cr
area 1 NETMAIL "Netmail" flags 49
msg from "Ann Other" to "John Reader" subj "Your point" addr 2:332/7 number 1
| ^AMSGID: 2:332/7 0badcafe
| John, about your point.
area 5 FIDO_CHAT "Fido Chat" flags 41
msg from "Bob Smith" to "All" subj "Meeting on Saturday" addr 2:332/5 number 1
| ^AMSGID: 2:332/5 12345678
| Who comes on Saturday?
)");
    app.Register(spec);
    app.AddPacket(spec, "velm.mo1", 60);
    app.clock.zoneOffset = -5 * 3600;
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "VELM");
    OpenNode(app.ctx, "velm.mo1");
    for (const char* area : {"velm.mo1:5", "velm.mo1:1"}) {
        OpenNode(app.ctx, area);
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
        auto form = OpenReply(app.ctx);
        ASSERT_TRUE(form);
        form->isPrivate = form->address.enabled;  // private, as the MultiMail user sent the netmail
        ASSERT_TRUE(ComposeOk(app.ctx, *form));
    }
    const auto upl = FindNoCase(app.root / "Out", "velm.upl");
    ASSERT_TRUE(upl);
    const auto ours = ReadUplRecords(NavApp::ReadFile(*upl));
    ASSERT_EQ(ours.size(), 2u);
    // What MultiMail 0.52 wrote replying to these two messages.
    const auto theirs = ReadUplRecords(MultiMailUpl(
        {{"Bob Smith", "Re: Meeting on Saturday", 0, 0, 0, 0x20, 0, "00000.MSG", "FIDO_CHAT",
          "REPLY: 2:332/5 12345678"},
         {"Ann Other", "Re: Your point", 2, 332, 7, 0x32, 0, "00001.MSG", "NETMAIL",
          "REPLY: 2:332/7 0badcafe"}}));
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(FieldText(ours[i].echoTag));
        EXPECT_EQ(FieldText(ours[i].to), FieldText(theirs[i].to));
        EXPECT_EQ(FieldText(ours[i].subject), FieldText(theirs[i].subject));
        EXPECT_EQ(ours[i].messageAttributes, theirs[i].messageAttributes);
        EXPECT_EQ(ours[i].replyTo, theirs[i].replyTo);
        EXPECT_EQ(FieldText(ours[i].netmailDestination), FieldText(theirs[i].netmailDestination));
        EXPECT_EQ(ours[i].destZone, theirs[i].destZone);
        EXPECT_EQ(ours[i].destNet, theirs[i].destNet);
        EXPECT_EQ(ours[i].destNode, theirs[i].destNode);
        EXPECT_EQ(ours[i].date, app.clock.now + 5 * 3600);  // UTC
    }
}

// MultiMail sends a change of the subscribed areas as `VELM.OLC` beside a `VELM.UPL` of no
// records. No waiting message to list, but the change must reach the BBS: a visit and a
// restart leave it in the reply packet.
TEST(MultiMailReplies, AReplyPacketOfAreaChangesAloneSurvivesAVisit) {
    NavApp app;
    const PacketSpec spec = ParsePacketDescription(kVelm);
    app.Register(spec);
    app.AddPacket(spec, "velm.mo1", 60);
    const std::string olc =
        "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n\r\n[NETMAIL]\r\nScan = ALL\r\n\r\n";
    WriteZip(app.downloads / "velm.new", {{"VELM.UPL", MultiMailUpl({})}, {"VELM.OLC", olc}});
    const fs::path into = app.temp.Path() / "entries";
    for (int run = 0; run < 2; ++run) {
        app.browser = Browser{};
        StartBrowser(app.ctx);
        app.prompts.answers = {Answer::No};
        OpenNode(app.ctx, "VELM");
        OpenNode(app.ctx, "VELM:outbox");
        EXPECT_EQ(app.browser.list.Size(), 0u);
        OpenNode(app.ctx, "MyComputer");
        ASSERT_EQ(ListFiles(app.downloads, "*.new"), std::vector<std::string>{"velm.new"});
        EXPECT_EQ(Entries(app.downloads / "velm.new", into),
                  (std::vector<std::string>{"VELM.OLC", "VELM.UPL"}));
        EXPECT_EQ(NavApp::ReadFile(into / "VELM.OLC"), olc);
    }
    EXPECT_TRUE(app.prompts.Messages().empty()) << ::testing::PrintToString(app.prompts.Messages());
}

}  // namespace
}  // namespace vm::testing
