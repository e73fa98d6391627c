#include "replies/reply_packet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "session/session.h"
#include "store/archive.h"
#include "store/files.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using testing::ReplySpec;
using testing::TestApp;

ReplySpec Replies(const std::string& id, const std::string& subject) {
    ReplySpec spec;
    spec.id = id;
    testing::BuilderReply r;
    r.from = "John Reader";
    r.to = "All";
    r.subject = subject;
    r.echoTag = "GENERAL";
    r.text = subject + " text\r\n";
    spec.replies.push_back(r);
    return spec;
}

// Two BBSes, A and AB (one id the beginning of the other), each with its own download folder.
class ReplyPacketTest : public ::testing::Test {
  protected:
    TestApp app;
    fs::path dirA = app.downloads / "a";
    fs::path dirB = app.downloads / "ab";

    void SetUp() override {
        fs::create_directories(dirA);
        fs::create_directories(dirB);
        WriteBbsDescriptor(app.folder, "A", dirA.string() + "/");
        WriteBbsDescriptor(app.folder, "AB", dirB.string() + "/");
        Tree& t = app.browser.tree;
        t.Add("", "MyComputer", "My Computer", NodeKind::Computer);
        for (const std::string id : {"A", "AB"}) {
            t.Add("MyComputer", id, id + " BBS", NodeKind::Bbs);
            t.Add(id, id + ".MO1", id + ".MO1", NodeKind::Packet);
            t.Add(id + ".MO1", id + ".MO1:1", "General", NodeKind::Area);
            t.Add(id, id + ":outbox", "OutBox", NodeKind::Outbox);
        }
    }

    // OpenNode's outbox step for a node, as the navigation runs it.
    void Open(const std::string& key, const std::string& bbsId) {
        app.browser.tree.selectedKey = key;
        SwitchOutboxToBbs(app.ctx, bbsId);
    }

    std::vector<std::string> OutFiles() { return ListFiles(app.folder.Out(), "*.*"); }

    std::vector<std::string> ArchiveNames(const fs::path& zip) {
        testing::TempFolder into;
        auto result = ExtractAll(zip, into.Path());
        EXPECT_TRUE(result.ok) << zip;
        return ListFiles(into.Path(), "*.*");
    }
};

TEST_F(ReplyPacketTest, TurningToAnotherBbsPacksTheOutboxAndLoadsTheOther) {
    testing::WriteReplyFiles(Replies("A", "from a"), app.folder.Out());
    testing::WriteReplyPacket(Replies("AB", "from ab"), dirB / "AB.new");
    app.browser.openPacketMarker = "A.MO1";
    app.browser.outbox.owner = "A";

    Open("AB.MO1:1", "AB");

    EXPECT_EQ(ArchiveNames(dirA / "A.new"), (std::vector<std::string>{"00001.msg", "A.upl"}));
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "AB.upl"}));
    EXPECT_EQ(app.browser.openPacketMarker, "AB.mik");
    EXPECT_EQ(app.browser.outbox.owner, "AB");
    EXPECT_TRUE(app.prompts.Messages().empty());
}

TEST_F(ReplyPacketTest, ANodeOfTheSameBbsLeavesTheOutboxAlone) {
    testing::WriteReplyFiles(Replies("A", "from a"), app.folder.Out());
    app.browser.openPacketMarker = "A.MO1";
    app.browser.outbox.owner = "A";
    Open("A:outbox", "A");
    EXPECT_FALSE(fs::exists(dirA / "A.new"));
    EXPECT_EQ(OutFiles().size(), 2u);
}

// A packet file spelt in other letters than its BBS's key (mybbs.mo1 of MYBBS) is the same BBS.
TEST_F(ReplyPacketTest, TheBbsOfAPacketIsFoundWhateverTheCaseOfItsName) {
    testing::WriteReplyFiles(Replies("A", "from a"), app.folder.Out());
    fs::remove(app.folder.Out() / "A.upl");  // the marker alone names the BBS
    app.browser.openPacketMarker = "a.mo1";
    Open("A:outbox", "A");
    EXPECT_FALSE(fs::exists(dirA / "A.new"));
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"00001.msg"});
    EXPECT_EQ(app.browser.openPacketMarker, "a.mo1");
}

// Leaving for "My Computer" packs and clears Out; the exit that follows must not take the
// cleared folder for an outbox whose messages were all deleted.
TEST_F(ReplyPacketTest, ExitAfterTheRootKeepsTheReplyPacketJustWritten) {
    testing::WriteReplyFiles(Replies("A", "keep me"), app.folder.Out());
    app.browser.openPacketMarker = "A.mik";
    app.browser.outbox.owner = "A";

    Open("MyComputer", "");
    EXPECT_TRUE(OutFiles().empty());
    ASSERT_TRUE(fs::exists(dirA / "A.new"));

    CloseBrowser(app.ctx);
    EXPECT_EQ(ArchiveNames(dirA / "A.new"), (std::vector<std::string>{"00001.msg", "A.upl"}));
    EXPECT_TRUE(OutFiles().empty());
}

// What an emptying of Out cut short leaves (some texts, perhaps the record file) is no outbox:
// the start that follows never packs it over the whole reply packet.
TEST_F(ReplyPacketTest, ARemnantOfAnEmptiedOutboxNeverShrinksTheReplyPacket) {
    ReplySpec three = Replies("A", "one");
    for (const char* subject : {"two", "three"}) {
        three.replies.push_back(three.replies.front());
        three.replies.back().subject = subject;
        three.replies.back().text = std::string(subject) + " text\r\n";
    }
    struct Case {
        const char* name;
        bool marker;
        std::vector<std::string> left;
        bool told;
    };
    for (const Case& c : {Case{"records and the last text", false, {"A.upl", "00003.msg"}, true},
                          Case{"marked, records gone", true, {"00002.msg", "00003.msg"}, false},
                          Case{"marked, all still there",
                               true,
                               {"A.upl", "00001.msg", "00002.msg", "00003.msg"},
                               false}}) {
        SCOPED_TRACE(c.name);
        EmptyFolder(app.folder.Out());
        app.prompts.shown.clear();
        app.browser.outbox.owner.clear();
        app.browser.openPacketMarker = "CurPacket";
        testing::WriteReplyPacket(three, dirA / "A.new");
        const auto whole = ReadWholeFile(dirA / "A.new");
        testing::TempFolder all;
        testing::WriteReplyFiles(three, all.Path());
        for (const auto& name : c.left) fs::copy_file(all.Path() / name, app.folder.Out() / name);
        if (c.marker) {
            ASSERT_TRUE(WriteFileAtomically(app.folder.Out() / "Outbox.clearing", "x"));
        }

        Open("MyComputer", "");  // the next start

        EXPECT_EQ(ReadWholeFile(dirA / "A.new"), whole);
        EXPECT_TRUE(OutFiles().empty());
        EXPECT_EQ(!app.prompts.Messages().empty(), c.told);
        app.prompts.answers = {Answer::No};
        OfferReplyPacket(app.ctx, "A");
        EXPECT_EQ(OutFiles(),
                  (std::vector<std::string>{"00001.msg", "00002.msg", "00003.msg", "A.upl"}));
    }
}

// A record whose text its reply packet never held (another reader's) is no remnant: the
// outbox is packed as it is, with the user's edits.
TEST_F(ReplyPacketTest, ARecordWithoutATextInTheReplyPacketStillLetsTheOutboxBePacked) {
    ReplySpec two = Replies("A", "one");
    two.replies.push_back(two.replies.front());
    testing::TempFolder files;
    testing::WriteReplyFiles(two, files.Path());
    WriteArchive(dirA / "A.new", {files.Path() / "A.upl", files.Path() / "00001.msg"});
    app.browser.openPacketMarker = "A.mik";
    app.prompts.answers = {Answer::No};
    OfferReplyPacket(app.ctx, "A");
    ASSERT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "A.upl"}));
    ASSERT_TRUE(WriteFileAtomically(app.folder.Out() / "00001.msg", "edited\r\n"));

    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    testing::TempFolder into;
    ASSERT_TRUE(ExtractAll(dirA / "A.new", into.Path()).ok);
    EXPECT_EQ(ReadWholeFile(into.Path() / "00001.msg"), "edited\r\n");
    EXPECT_TRUE(app.prompts.Messages().empty());
}

// Replies an older Velmorinth left waiting kept the local time plus five hours: loaded, their
// dates become UTC once, for the viewer and for the door.
TEST_F(ReplyPacketTest, OlderRepliesGetUtcDatesOnceWhenLoaded) {
    testing::TempFolder files;
    testing::WriteReplyFiles(Replies("A", "old"), files.Path());
    std::string upl = *ReadWholeFile(files.Path() / "A.upl");
    upl.replace(30, 2, std::string("\x5a\0", 2));
    upl.replace(32, 80, PadField("Velmorinth for Windows95 0.9 BETA", 80));
    upl.replace(256 + 156, 4, WriteLong(1'790'000'000 + 18000));  // local 1'790'000'000
    ASSERT_TRUE(WriteFileAtomically(files.Path() / "A.upl", upl));
    WriteArchive(dirA / "A.new", {files.Path() / "A.upl", files.Path() / "00001.msg"});
    app.clock.zoneOffset = 3600;
    app.browser.openPacketMarker = "A.mik";
    app.prompts.answers = {Answer::No};
    OfferReplyPacket(app.ctx, "A");
    const auto records = ReadUplRecords(*ReadWholeFile(app.folder.Out() / "A.upl"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].date, 1'790'000'000 - 3600);
    ASSERT_TRUE(BuildReplyPacket(app.ctx));  // once only
    EXPECT_EQ(ReadUplRecords(*ReadWholeFile(app.folder.Out() / "A.upl"))[0].date,
              1'790'000'000 - 3600);
}

TEST_F(ReplyPacketTest, DeletingTheLastWaitingMessageRemovesTheReplyPacket) {
    testing::WriteReplyPacket(Replies("A", "old"), dirA / "A.new");
    app.browser.openPacketMarker = "A.mik";
    app.prompts.answers = {Answer::No};
    OfferReplyPacket(app.ctx, "A");
    ASSERT_EQ(OutFiles().size(), 2u);
    EmptyFolder(app.folder.Out());  // its only message deleted
    EXPECT_TRUE(BuildReplyPacket(app.ctx));
    EXPECT_FALSE(fs::exists(dirA / "A.new"));
}

// A reply packet put there after this run loaded or wrote its own (brought back from its
// backup, or written by another reader) holds none of the messages the user deleted.
TEST_F(ReplyPacketTest, AnEmptiedOutboxRemovesOnlyTheReplyPacketItCameFrom) {
    app.browser.openPacketMarker = "A.mik";
    app.prompts.answers = {Answer::Yes};
    testing::WriteReplyPacket(Replies("A", "old"), dirA / "A.new");
    OfferReplyPacket(app.ctx, "A");
    ASSERT_FALSE(fs::exists(dirA / "A.new"));
    testing::WriteReplyPacket(Replies("A", "restored"), dirA / "A.new");
    EXPECT_TRUE(BuildReplyPacket(app.ctx));
    EXPECT_TRUE(fs::exists(dirA / "A.new"));
}

// Only another BBS's reply records in this BBS's outbox: nothing of its own is waiting, but the
// user deleted nothing either, so its reply packet stays.
TEST_F(ReplyPacketTest, StrayFilesOfAnotherBbsDoNotDeleteTheReplyPacket) {
    testing::WriteReplyPacket(Replies("A", "kept"), dirA / "A.new");
    const auto before = ReadWholeFile(dirA / "A.new");
    testing::WriteReplyFiles(Replies("AB", "stray"), app.folder.Out());
    std::filesystem::remove(app.folder.Out() / "00001.msg");
    app.browser.openPacketMarker = "A.mik";
    app.browser.outbox.owner = "A";
    EXPECT_TRUE(BuildReplyPacket(app.ctx));
    EXPECT_EQ(ReadWholeFile(dirA / "A.new"), before);
}

TEST_F(ReplyPacketTest, SaveRepliesTwiceGivesOneArchiveWithTheSameContent) {
    testing::WriteReplyFiles(Replies("A", "twice"), app.folder.Out());
    app.browser.openPacketMarker = "A.mik";
    app.browser.outbox.owner = "A";
    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    auto first = ReadWholeFile(dirA / "A.new");
    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    EXPECT_EQ(ArchiveNames(dirA / "A.new"), (std::vector<std::string>{"00001.msg", "A.upl"}));
    EXPECT_EQ(OutFiles().size(), 2u);  // Save Replies keeps the outbox for further editing
    EXPECT_EQ(ListFiles(dirA, "*").size(), 1u) << "no temporary left behind";
    EXPECT_TRUE(first.has_value());
}

// A download folder that cannot take the reply packet: the user is told, the old reply packet
// stays whole, and no path empties Out.
TEST_F(ReplyPacketTest, AFailedPackingKeepsEveryWaitingMessage) {
    testing::WriteReplyFiles(Replies("A", "precious"), app.folder.Out());
    WriteBbsDescriptor(app.folder, "A", (app.downloads / "gone").string() + "/");
    app.browser.openPacketMarker = "A.MO1";
    app.browser.outbox.owner = "A";

    Open("AB.MO1:1", "AB");  // turning to another BBS
    EXPECT_EQ(OutFiles(), (std::vector<std::string>{"00001.msg", "A.upl"}));
    ASSERT_EQ(app.prompts.Messages().size(), 1u);
    EXPECT_NE(app.prompts.Messages()[0].find("stay in the outbox"), std::string::npos);

    Open("MyComputer", "");  // the root
    EXPECT_EQ(OutFiles().size(), 2u);
    OfferReplyPacket(app.ctx, "AB");  // opening the other BBS
    EXPECT_EQ(OutFiles().size(), 2u);
    CloseBrowser(app.ctx);  // exit
    EXPECT_EQ(OutFiles().size(), 2u);
    EXPECT_EQ(app.browser.outbox.owner, "A");
}

// A file of another BBS in the outbox (written while the outbox could not turn to it) never
// reaches this BBS's door.
TEST_F(ReplyPacketTest, OnlyTheOwnersFilesTravelInItsReplyPacket) {
    testing::WriteReplyFiles(Replies("A", "mine"), app.folder.Out());
    ASSERT_TRUE(WriteFileAtomically(app.folder.Out() / "AB.pdq", "areas of AB"));
    app.browser.openPacketMarker = "AB.mik";
    app.browser.outbox.owner = "A";
    EXPECT_FALSE(OutboxIsFree(app.ctx, "AB"));
    EXPECT_TRUE(OutboxIsFree(app.ctx, "A"));
    ASSERT_TRUE(BuildReplyPacket(app.ctx));
    EXPECT_EQ(ArchiveNames(dirA / "A.new"), (std::vector<std::string>{"00001.msg", "A.upl"}));
    EXPECT_FALSE(fs::exists(dirB / "AB.new"));
}

// Out left full by a crash belongs to the BBS its reply records name and is packed there.
TEST_F(ReplyPacketTest, AnOutboxLeftByAnEarlierRunIsBroughtBackToItsBbs) {
    testing::WriteReplyFiles(Replies("A", "left over"), app.folder.Out());
    ASSERT_EQ(app.browser.openPacketMarker, "CurPacket");

    OfferReplyPacket(app.ctx, "A");  // opening its own BBS keeps it without a question
    EXPECT_EQ(OutFiles().size(), 2u);
    EXPECT_TRUE(app.prompts.Questions().empty());

    app.browser.outbox.owner.clear();
    OfferReplyPacket(app.ctx, "AB");  // opening another BBS first packs it for A
    EXPECT_EQ(ArchiveNames(dirA / "A.new"), (std::vector<std::string>{"00001.msg", "A.upl"}));
    EXPECT_TRUE(OutFiles().empty());
    EXPECT_EQ(app.browser.outbox.owner, "AB");
}

TEST_F(ReplyPacketTest, TheReplyPacketQuestion) {
    struct Case {
        Answer answer;
        bool packetKept;
        std::size_t outFiles;
    };
    for (const Case& c : {Case{Answer::Yes, false, 0}, Case{Answer::No, true, 2}}) {
        EmptyFolder(app.folder.Out());
        testing::WriteReplyPacket(Replies("A", "earlier"), dirA / "A.new");
        app.prompts.answers = {c.answer};
        app.prompts.shown.clear();
        app.browser.outbox.owner.clear();
        OfferReplyPacket(app.ctx, "A");
        ASSERT_EQ(app.prompts.Questions(),
                  (std::vector<std::string>{
                      "Reply Packet found. Do you want delete it and create a new one?"}));
        EXPECT_TRUE(app.prompts.shown[0].defaultNo);
        EXPECT_EQ(fs::exists(dirA / "A.new"), c.packetKept);
        EXPECT_EQ(OutFiles().size(), c.outFiles);
    }
}

}  // namespace
}  // namespace vm
