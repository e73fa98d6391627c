// Packets that declare far more than they hold, and inputs the fuzz targets found: each listing
// and the viewer stay within time and memory that grow with the files, not with their claims;
// marks, waiting messages and taglines come through the life of a packet whole.
#include <gtest/gtest.h>

#include <chrono>

#include "formats/blue_wave.h"
#include "formats/codecs.h"
#include "formats/reply_records.h"
#include "model/keys.h"
#include "navigation/listings.h"
#include "navigation/packets_fixture.h"
#include "personal/taglines.h"
#include "reading/message_status.h"
#include "reading/viewer.h"
#include "replies/compose.h"
#include "replies/write_reply.h"
#include "session/add_bbs.h"
#include "session/refresh.h"
#include "session/session.h"
#include "store/files.h"
#include "support/compose_ok.h"

namespace vm::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string AreaRecord(long number, const std::string& title) {
    return PadField(std::to_string(number), 6) + PadField("TAG" + std::to_string(number), 21) +
           PadField(title, 50) + WriteWord(1) + std::string(1, '\0');
}

std::string MixRecordBytes(long number, unsigned total, unsigned personal, std::int64_t offset) {
    return PadField(std::to_string(number), 6) + WriteWord(total) + WriteWord(personal) +
           WriteLong(offset);
}

// A packet "BIG.MO1" written straight into Work, with the tree down to it and the marker
// saying Work holds it, so the listings read exactly these bytes.
struct HostileApp : NavApp {
    HostileApp(const std::string& inf, const std::string& mix, const std::string& fti,
               const std::string& dat) {
        WriteFile(root / "Data" / "BIG.dir", DownloadFolder() + "\r\n");
        WriteFile(root / "Data" / "BIG.inf", inf);
        WriteFile(root / "Work" / "BIG.inf", inf);
        WriteFile(root / "Work" / "BIG.mix", mix);
        WriteFile(root / "Work" / "BIG.fti", fti);
        WriteFile(root / "Work" / "BIG.dat", dat);
        ResetTree(ctx.browser.tree);
        browser.tree.Add("MyComputer", "BIG", "BIG", NodeKind::Bbs);
        browser.tree.Add("BIG", "BIG.MO1", "BIG.MO1", NodeKind::Packet);
        browser.tree.selectedKey = "BIG.MO1";
        browser.openPacketMarker = "BIG.MO1";
    }
};

std::string Header(const std::string& to, std::int64_t offset, std::int64_t length) {
    std::string r(kFtiRecordSize, '\0');
    r.replace(0, 3, "Ann");
    r.replace(36, to.size(), to);
    r.replace(72, 5, "Hello");
    r.replace(170, 4, WriteLong(offset));
    r.replace(174, 4, WriteLong(length));
    return r;
}

std::string InfWithLogin(const std::string& login) {
    std::string header(kInfHeaderSize, '\0');
    header.replace(76, login.size(), login);
    return header;
}

// A million area records and a million index entries in the reverse order: the titles are
// found by a search that does not start over for every entry.
TEST(ResourceBounds, AMillionAreasAreListedInBoundedTime) {
    constexpr long kAreas = 1'000'000;
    std::string inf = InfWithLogin("John");
    inf.reserve(kInfHeaderSize + kAreas * kInfAreaRecordSize);
    std::string mix;
    mix.reserve(kAreas * kMixRecordSize);
    std::string area = AreaRecord(0, "Area");
    std::string entry = MixRecordBytes(0, 0, 0, 0);
    for (long i = 1; i <= kAreas; ++i) {
        const std::string number = PadField(std::to_string(i), 6);
        area.replace(0, 6, number);
        area.replace(27, 6, number);  // the title "Area" followed by the number
        inf += area;
    }
    // In the reverse order; every entry but the last three is empty, those have one message.
    for (long i = kAreas; i >= 1; --i) {
        entry.replace(0, 6, PadField(std::to_string(i), 6));
        entry.replace(6, 2, WriteWord(i <= 3 ? 1 : 0));
        entry.replace(10, 4, WriteLong((i - 1) * kFtiRecordSize));
        mix += entry;
    }
    std::string fti;
    for (int i = 0; i < 3; ++i) fti += Header("All", 1, 5);
    HostileApp app(inf, mix, fti, " Text\r\n");

    const auto start = Clock::now();
    const PacketSums sums = ListPacketAreas(app.ctx, "BIG.MO1");
    // Linear work takes seconds even in a sanitized debug build; a search per entry would
    // take days.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(sums.total, 3);
    ASSERT_EQ(app.browser.list.Size(), 5u);  // Personal, New Files and the three areas
    EXPECT_EQ(app.browser.list.Rows()[2].sub[0], "3");
    EXPECT_EQ(app.browser.list.Rows()[4].sub[0], "1");
}

// Index entries that all point at the same block of headers list no more messages than the
// headers file holds, however many entries there are and whatever totals they claim.
TEST(ResourceBounds, IndexEntriesRepeatingOneBlockListNoMoreThanTheHeadersFileHolds) {
    std::string inf = InfWithLogin("John") + AreaRecord(1, "One");
    std::string mix;
    for (int i = 0; i < 100'000; ++i) mix += MixRecordBytes(1, 65535, 65535, 0);
    std::string fti;
    for (int i = 0; i < 10; ++i) fti += Header("John", 1, 5);
    HostileApp app(inf, mix, fti, " Text\r\n");

    ListPacketAreas(app.ctx, "BIG.MO1");
    const auto start = Clock::now();
    app.browser.tree.selectedKey = "BIG.MO1:1";
    ListAreaMessages(app.ctx, "BIG.MO1:1");
    EXPECT_EQ(app.browser.list.Size(), 10u);
    app.browser.tree.selectedKey = "BIG.MO1:Personal";
    ListPersonalMessages(app.ctx, "BIG.MO1:Personal");
    EXPECT_EQ(app.browser.list.Size(), 10u);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
}

// A header that claims a text of 2 GB (the most a long holds; 4 GB reads as 0) or one far past
// the end of the texts file: the viewer reads what the file holds and no more.
TEST(ResourceBounds, AMessageDeclaringGigabytesShowsWhatTheFileHolds) {
    struct Case {
        std::int64_t offset, length;
        const char* shown;
    };
    for (const Case& c : {Case{1, 0x7FFFFFFF, "Only this"}, Case{1, 0xFFFFFFFF, ""},
                          Case{0x7FFFFFF0, 100, ""}, Case{2000, 0x7FFFFFFF, ""}}) {
        SCOPED_TRACE(c.length);
        HostileApp app(InfWithLogin("John") + AreaRecord(1, "One"), MixRecordBytes(1, 1, 0, 0),
                       Header("All", c.offset, c.length), " Only this\r\n");
        app.window.viewExtended = false;
        ListPacketAreas(app.ctx, "BIG.MO1");
        app.browser.tree.selectedKey = "BIG.MO1:1";
        ListAreaMessages(app.ctx, "BIG.MO1:1");
        ASSERT_EQ(app.browser.list.Size(), 1u);
        app.browser.list.selected = 0;
        ShowListItem(app.ctx);
        EXPECT_EQ(app.messagePane.plain.find("Only this") != std::string::npos, *c.shown != '\0')
            << app.messagePane.plain;
        EXPECT_LT(app.messagePane.plain.size(), 100u);
    }
}

// A status file of a million lines beside an index of two thousand areas: its marks are read
// once for the area listing, not once for every area. The index declares enough messages for
// a status file of that size to be read at all.
TEST(ResourceBounds, AHugeStatusFileIsReadOncePerListing) {
    std::string inf = InfWithLogin("John");
    std::string mix;
    std::string fti = Header("All", 1, 5);
    for (long i = 1; i <= 2'000; ++i) {
        inf += AreaRecord(i, "A");
        mix += MixRecordBytes(i, 2'600, 0, 0);
    }
    HostileApp app(inf, mix, fti, " Text\r\n");
    std::string status;
    for (long i = 0; i < 1'000'000; ++i) status += "999999=1\r\n";
    status += "7=1\r\n";
    NavApp::WriteFile(app.root / "Work" / "BIG.Exp", status);

    const auto start = Clock::now();
    ListPacketAreas(app.ctx, "BIG.MO1");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(app.browser.list.Size(), 2'002u);
    EXPECT_EQ(app.browser.list.Rows()[2 + 6].sub[3], "0");  // area 7 is read
    EXPECT_EQ(app.browser.list.Rows()[2 + 7].sub[3], "1");
}

// The life the fuzz target runs, as three faults it found: a BBS added from its packet, the
// packet opened and read, then what a user does next.
// The sample packet with areas the user may post in, as a door marks them.
PacketSpec PostablePacket() {
    PacketSpec spec = SamplePacket();
    for (BuilderArea& area : spec.areas) area.flags |= kAreaMayPost;
    return spec;
}

struct LifeApp : NavApp {
    PacketSpec spec = PostablePacket();
    fs::path packet;

    LifeApp() {
        packet = AddPacket(spec, "MYBBS.MO1", 60);
        StartBrowser(ctx);
        prompts.files.push_back(packet.string());
        AddBbs(ctx);
        OpenNode(ctx, "MYBBS");
        OpenNode(ctx, "MYBBS.MO1");
    }

    std::vector<RowKind> Kinds() const {
        std::vector<RowKind> kinds;
        for (const Row& r : browser.list.Rows()) kinds.push_back(r.kind);
        return kinds;
    }

    // The program killed and started again: only the files are left.
    void Restart() {
        browser = Browser{};
        StartBrowser(ctx);
        OpenNode(ctx, "MYBBS");
        OpenNode(ctx, "MYBBS.MO1");
    }

    // One private message to Ann waiting in `echoTag`, its outbox open; the record file.
    fs::path OpenOutboxOfOneSecret(const std::string& echoTag, unsigned attributes) {
        ReplySpec replies;
        replies.id = "MYBBS";
        BuilderReply r;
        r.from = "John Reader";
        r.to = "Ann";
        r.subject = "Secret";
        r.echoTag = echoTag;
        r.attributes = attributes;
        r.text = "Just for you\r\n";
        replies.replies = {r};
        WriteReplyFiles(replies, root / "Out");
        browser.outbox.owner = "MYBBS";
        OpenNode(ctx, "MYBBS:outbox");
        return root / "Out" / "MYBBS.upl";
    }
};

// Marks written into Work when their listing was left survive a kill before the packet is
// left: the next start brings them back.
TEST(LifeRegressions, MarksOfALeftListingSurviveAKill) {
    LifeApp app;
    OpenNode(app.ctx, "MYBBS.MO1:12");
    for (int i : {0, 2}) {
        app.browser.list.selected = i;
        MarkSelectedMessage(app.ctx.browser, MarkCode::Read);
    }
    const auto marked = app.Kinds();
    OpenNode(app.ctx, "MYBBS.MO1:3");  // area 12's marks go into Work
    app.Restart();
    OpenNode(app.ctx, "MYBBS.MO1:12");
    EXPECT_EQ(app.Kinds(), marked);
}

// "Edit Header" with a new subject keeps every flag of the record it does not edit.
TEST(LifeRegressions, EditHeaderKeepsThePrivateFlagOfAWaitingMessage) {
    LifeApp app;
    app.OpenOutboxOfOneSecret("FIDO_CHAT", kPrivateFlag);
    ASSERT_EQ(app.browser.list.Size(), 1u);
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    auto form = OpenEditHeader(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isPrivate);
    form->subject.text = "Still secret";
    ASSERT_TRUE(ComposeOk(app.ctx, *form));
    const auto records = ReadUplRecords(*ReadWholeFile(app.root / "Out" / "MYBBS.upl"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageAttributes & kPrivateFlag, kPrivateFlag);
}

// An index whose entries with no usable number (text where the digits belong) count as area
// "0" ahead of its own entry: the area's messages stand past position 65,535, and their marks
// come back after the packet is left and opened again.
TEST(LifeRegressions, MarksOfAreaZeroPastPosition65535ComeBack) {
    NavApp app;
    PacketSpec spec = PostablePacket();
    spec.areas[0].number = "0";
    spec.areas[0].title = "Netmail";
    PacketFiles files = BuildPacketFiles(spec);
    const std::string beyond = WriteLong(static_cast<std::int64_t>(files.fti.size()) + 186);
    files.mix = PadField("Hello", 6) + WriteWord(65535) + WriteWord(0) + beyond +
                PadField(": Gold", 6) + WriteWord(4000) + WriteWord(0) + beyond + files.mix;
    const fs::path packet = app.downloads / "MYBBS.MO1";
    WriteZip(packet, {{"MYBBS.INF", files.inf},
                      {"MYBBS.MIX", files.mix},
                      {"MYBBS.FTI", files.fti},
                      {"MYBBS.DAT", files.dat}});
    NavApp::SetAge(packet, 60);
    StartBrowser(app.ctx);
    app.prompts.files.push_back(packet.string());
    AddBbs(app.ctx);
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1:0");
    ASSERT_EQ(app.browser.list.Size(), 5u);
    const std::vector<MarkCode> codes = {MarkCode::Read, MarkCode::Replied, MarkCode::Forwarded};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        app.browser.list.selected = static_cast<int>(i);
        MarkSelectedMessage(app.ctx.browser, codes[i]);
    }
    std::vector<RowKind> marked;
    for (const Row& r : app.browser.list.Rows()) marked.push_back(r.kind);
    OpenNode(app.ctx, "MyComputer");  // the marks go into the packet

    app.browser = Browser{};
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1:0");
    std::vector<RowKind> now;
    for (const Row& r : app.browser.list.Rows()) now.push_back(r.kind);
    EXPECT_EQ(now, marked);
    EXPECT_TRUE(app.prompts.Messages().empty());
}

// Two records that name one message file (as a hand-mended reply packet may hold) are two
// rows: "Edit Header" on one of them changes that record alone.
TEST(LifeRegressions, EditHeaderChangesOnlyTheRecordOfItsRow) {
    LifeApp app;
    ReplySpec replies;
    replies.id = "MYBBS";
    BuilderReply open;
    open.from = "John Reader";
    open.to = "All";
    open.subject = "Open";
    open.echoTag = "FIDO_CHAT";
    open.fileName = "00001.msg";
    open.text = "Shared text\r\n";
    BuilderReply secret = open;
    secret.subject = "Secret";
    secret.attributes = kPrivateFlag;
    replies.replies = {open, secret};
    WriteReplyFiles(replies, app.root / "Out");
    const fs::path upl = app.root / "Out" / "MYBBS.upl";
    const auto before = ReadUplRecords(*ReadWholeFile(upl));
    ASSERT_EQ(before.size(), 2u);
    app.browser.outbox.owner = "MYBBS";
    OpenNode(app.ctx, "MYBBS:outbox");
    ASSERT_EQ(app.browser.list.Size(), 2u);
    for (const std::size_t edited : {std::size_t{1}, std::size_t{0}}) {
        const auto was = ReadUplRecords(*ReadWholeFile(upl));
        for (std::size_t i = 0; i < app.browser.list.Size(); ++i)
            if (app.browser.list.Rows()[i].text == " " + std::to_string(edited + 1))
                app.browser.list.selected = static_cast<int>(i);
        ShowListItem(app.ctx);
        auto form = OpenEditHeader(app.ctx);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->isPrivate, edited == 1);
        form->subject.text = "Edited " + std::to_string(edited);
        ASSERT_TRUE(ComposeOk(app.ctx, *form));
        const auto now = ReadUplRecords(*ReadWholeFile(upl));
        ASSERT_EQ(now.size(), 2u);
        const std::size_t other = 1 - edited;
        EXPECT_EQ(SerializeUplRecord(now[other]), SerializeUplRecord(was[other])) << edited;
        EXPECT_EQ(FieldText(now[edited].subject), "Edited " + std::to_string(edited));
        EXPECT_EQ(now[edited].messageAttributes & kPrivateFlag,
                  before[edited].messageAttributes & kPrivateFlag);
    }
}

// A waiting message of an area the packet does not list (a private netmail kept from an
// earlier packet) is not moved into the first area by "Edit Header", nor made public.
TEST(LifeRegressions, EditHeaderLeavesAWaitingMessageOfAnUnlistedAreaUnplaced) {
    LifeApp app;
    const fs::path upl = app.OpenOutboxOfOneSecret("GONE_NETMAIL", kPrivateFlag | kNetmailFlag);
    const std::string before = *ReadWholeFile(upl);
    ASSERT_EQ(app.browser.list.Size(), 1u);
    app.browser.list.selected = 0;
    ShowListItem(app.ctx);
    auto form = OpenEditHeader(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->SelectedArea(), nullptr);
    EXPECT_FALSE(form->okEnabled);
    EXPECT_TRUE(form->isPrivate);
    form->subject.text = "Still secret";
    EXPECT_FALSE(ComposeOk(app.ctx, *form));
    EXPECT_EQ(*ReadWholeFile(upl), before);
}

// A tagline longer than the typing limit that is only selected in the editor reaches the
// archive whole.
TEST(LifeRegressions, ASelectedLongTaglineIsKeptWhole) {
    LifeApp app;
    const std::string tagline = std::string(80, 'x') + " and the end";
    NavApp::WriteFile(app.root / "Data" / "tag.vmr", "\"" + tagline + "\"\r\n\"short\"\r\n");
    TaglineEditorForm editor;
    editor.Load(app.ctx);
    editor.Click(1);
    editor.Click(0);
    ASSERT_TRUE(editor.Ok(app.ctx));
    EXPECT_EQ(LoadTaglineArchive(app.ctx), (std::vector<std::string>{"short", tagline}));
}

}  // namespace
}  // namespace vm::testing
