#include "reading/message_status.h"

#include <zip.h>

#include <algorithm>
#include <chrono>

#include "model/keys.h"
#include "navigation/listings.h"
#include "reading/viewer.h"
#include "reading_fixture.h"
#include "session/session.h"
#include "store/files.h"
#include "store/store.h"

namespace vm::testing {
namespace {

class MessageStatusTest : public ReadingTest {
  protected:
    void SetUp() override {
        auto& area = AddArea("12", "General Chat");
        for (int i = 0; i < 5; ++i) area.messages.push_back(Message("Text\r\n"));
        auto& other = AddArea("3", "Other");
        for (int i = 0; i < 2; ++i) other.messages.push_back(Message("More\r\n"));
        Unpack();
    }

  public:
    std::string Status() const {
        return ReadWholeFile(app.folder.Work() / "DEMO.Exp").value_or("<missing>");
    }
    void WriteStatus(const std::string& bytes) {
        WriteBytes(app.folder.Work() / "DEMO.Exp", bytes);
    }
    void SetMark(std::size_t row, MarkCode mark) { app.browser.list.SetMark(row, mark); }
    static void Mark(Row& row, MarkCode mark) {
        std::get<MessageRef>(row.ref).mark = mark;
        row.kind = RowKindOfMark(mark);
    }
};

TEST_F(MessageStatusTest, ShowingAMessageAndLeavingTheAreaWritesItsLine) {
    ListArea("12");
    Select(1);
    ShowListItem(ctx);
    SaveMessageStatus(ctx);
    // Row 1 is the second message, so the second of five digits becomes 1 and the others stay 0.
    EXPECT_EQ(Status(), "12=01000\r\n");
    EXPECT_FALSE(ExistsNoCase(app.folder.Work(), "DEMO.Tmp"));
}

TEST_F(MessageStatusTest, ADescendingListingIsSavedInIndexOrderAndStaysSortedByNumber) {
    ListArea("12");
    SetMark(0, MarkCode::Read);
    SetMark(3, MarkCode::Forwarded);
    auto& list = app.browser.list;
    list.sortColumn = 2;
    list.sortAscending = false;
    list.SortOnce();
    WriteStatus("3=11\r\n\r\n12=2222222\r\n");
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "3=11\r\n\r\n12=10030\r\n");
    ASSERT_EQ(list.Size(), 5u);
    for (std::size_t i = 0; i < list.Size(); ++i)
        EXPECT_EQ(list.Rows()[i].text, "0000" + std::to_string(i + 1));
    EXPECT_EQ(app.browser.statusText, "Saving message status...");
}

TEST_F(MessageStatusTest, CodesFollowIndexPositionsWhenNumbersDoNotSortAsText) {
    spec.areas[0].messages[0].number = 99998;
    spec.areas[0].messages[1].number = 99999;
    spec.areas[0].messages[2].number = 100000;
    spec.areas[0].messages[3].number = 100001;
    spec.areas[0].messages[4].number = 100002;
    Unpack();
    ListArea("12");
    SetMark(1, MarkCode::Replied);  // 99999, second in the index
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "12=02000\r\n");
}

TEST_F(MessageStatusTest, PersonalListingSetsEachMessageInPlace) {
    ListArea("");  // every message, as the personal listing numbers them
    const std::vector<Row> rows(app.browser.list.Rows().begin(), app.browser.list.Rows().end());
    ASSERT_EQ(rows.size(), 7u);
    // Keep area 12's fourth message (Forwarded) and area 3's first (Read) only.
    std::vector<Row> keep = {rows[3], rows[5]};
    app.browser.list.Clear();
    Mark(keep[0], MarkCode::Forwarded);
    Mark(keep[1], MarkCode::Read);
    for (auto& r : keep) app.browser.list.AddRow(r);
    WriteStatus("12=01\r\n\r\n");
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "12=0103\r\n3=1\r\n");
}

// The New Files node keeps the rows of the listing before it. When those are personal
// messages, a part of their areas, leaving the node must not rewrite the first row's whole
// area from them: the area's other messages would lose their marks.
TEST_F(MessageStatusTest, PersonalRowsKeptUnderNewFilesLeaveTheRestOfTheirAreas) {
    ListArea("");
    const std::vector<Row> rows(app.browser.list.Rows().begin(), app.browser.list.Rows().end());
    ASSERT_EQ(rows.size(), 7u);
    std::vector<Row> keep = {rows[1], rows[3], rows[5]};  // area 12: 2 and 4; area 3: 1
    app.browser.list.Clear();
    Mark(keep[0], MarkCode::Read);
    Mark(keep[1], MarkCode::Unread);
    Mark(keep[2], MarkCode::Replied);
    for (auto& r : keep) app.browser.list.AddRow(r);
    app.browser.tree.Add(packet, packet + ":Files", "New Files", NodeKind::NewFiles);
    app.browser.tree.selectedKey = packet + ":Files";
    app.browser.contentsCaption = "New File List";
    app.browser.list.kind = ListingKind::NewFiles;
    WriteStatus("12=11111\r\n3=11\r\n");
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "12=11101\r\n3=21\r\n");
}

// Leaving a personal listing of one message in each of n areas over a status file of n lines:
// the best of three runs, in seconds.
double SecondsToSavePersonalRows(MessageStatusTest& t, AppContext& ctx, long n) {
    std::string status;
    for (long area = 1; area <= n; ++area) status += std::to_string(area) + "=0\r\n";
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        t.WriteStatus(status);
        auto& list = ctx.browser.list;
        list.Clear();
        for (long area = 1; area <= n; ++area) {
            const std::string number = std::to_string(area);
            MessageRef ref;
            ref.area = area;
            ref.position = 1;
            ref.mark = MarkCode::Read;
            Row row{"p" + number, "00001", {number, "From", "To", "Subj"}, RowKind::ReadMessage, 4};
            row.ref = ref;
            list.AddRow(row);
        }
        ctx.browser.contentsCaption = "Message listing for 'Personal Messages'";
        ctx.browser.list.kind = ListingKind::Personal;
        const auto start = std::chrono::steady_clock::now();
        SaveMessageStatus(ctx);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Rows times lines grows sixteenfold for four times the rows; rows plus lines fourfold.
TEST_F(MessageStatusTest, LeavingAPersonalListingTakesTimeLinearInRowsAndLines) {
    app.browser.tree.Add(packet, packet + ":Personal", "Personal Messages", NodeKind::Personal);
    app.browser.tree.selectedKey = packet + ":Personal";
    const double small = SecondsToSavePersonalRows(*this, ctx, 2000);
    const double large = SecondsToSavePersonalRows(*this, ctx, 8000);
    // Shows that the timed saves did their work: the first two areas went from 0 to 1.
    EXPECT_EQ(Status().substr(0, 10), "1=1\r\n2=1\r\n");
    // The limit lies between the two growth rates: linear work takes about 4 times as long, rows
    // times lines about 16 times, and 8 leaves room for noise on both sides. The extra 2 ms matter
    // when the small run is very short.
    EXPECT_LT(large, 8 * small + 0.002) << small << " s for 2000 rows, " << large << " s for 8000";
}

// A status file far beyond what the packet's index declares is not read into memory; the
// user hears of it once, and the listing shows every message unread.
TEST_F(MessageStatusTest, AStatusFileLargerThanThePacketCanNeedIsRefused) {
    struct Case {
        std::size_t padding;
        RowKind first;
        std::size_t told;
    };
    for (const Case c :
         {Case{1000, RowKind::ReadMessage, 0}, Case{300'000, RowKind::UnreadMessage, 1}}) {
        app.prompts.shown.clear();
        WriteStatus("12=1" + std::string(c.padding, '0') + "\r\n");
        for (int twice = 0; twice < 2; ++twice) {
            ListAreaMessages(ctx, packet + ":12");
            ASSERT_EQ(app.browser.list.Size(), 5u);
            EXPECT_EQ(app.browser.list.Rows()[0].kind, c.first) << c.padding;
        }
        ASSERT_EQ(app.prompts.shown.size(), c.told) << c.padding;
        if (c.told) {
            EXPECT_NE(app.prompts.shown[0].text.find("more than this packet can need"),
                      std::string::npos);
        }
    }
}

// A status file that names an area more than once: the marks go into its first line, the one
// read, and the repetitions go. Rewritten in full each, they grew the file by the whole area
// for every one, past what the next opening reads, and every mark was lost.
TEST_F(MessageStatusTest, AnAreaNamedTwiceKeepsOneLineOfItsMarks) {
    WriteStatus("12=00000\r\n3=11\r\n12=22222\r\n012=3\r\n");
    ListArea("12");
    SetMark(1, MarkCode::Read);
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "12=01000\r\n3=11\r\n");
    ListAreaMessages(ctx, packet + ":12");
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::ReadMessage);

    // The personal listing's rewrite too.
    WriteStatus("12=00000\r\n12=22222\r\n");
    app.browser.list.Clear();
    EXPECT_EQ(SetMessageMarks(ReadStatusFile(ctx), {{12, 3, MarkCode::Replied}}), "12=00200\r\n");
}

TEST_F(MessageStatusTest, NothingIsWrittenForAnEmptyListOrAnotherListing) {
    app.browser.list.Clear();
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "<missing>");
    Row area;
    area.key = "AREA:12";
    area.kind = RowKind::Area;
    app.browser.list.AddRow(area);
    SaveMessageStatus(ctx);
    EXPECT_EQ(Status(), "<missing>");
}

TEST_F(MessageStatusTest, MarkCommandsChangeOnlyTheSelectedMessageRow) {
    ListArea("12");
    Select(2);
    const struct {
        MarkCode code;
        RowKind kind;
    } cases[] = {{MarkCode::Replied, RowKind::RepliedMessage},
                 {MarkCode::Forwarded, RowKind::ForwardedMessage},
                 {MarkCode::Unread, RowKind::UnreadMessage},
                 {MarkCode::Read, RowKind::ReadMessage}};
    for (const auto& c : cases) {
        MarkSelectedMessage(ctx.browser, c.code);
        EXPECT_EQ(app.browser.list.Rows()[2].kind, c.kind);
    }
    EXPECT_EQ(app.browser.list.Rows()[1].kind, RowKind::UnreadMessage);
    EXPECT_EQ(Status(), "<missing>");  // written at the next save only

    Row bbs;
    bbs.key = "b";
    bbs.kind = RowKind::Bbs;
    app.browser.list.Clear();
    app.browser.list.AddRow(bbs);
    Select(0);
    MarkSelectedMessage(ctx.browser, MarkCode::Read);
    EXPECT_EQ(app.browser.list.Rows()[0].kind, RowKind::Bbs);
}

// The packet in the download folder, the BBS registered, and the program started on it.
class PacketRoundTrip : public ::testing::Test {
  protected:
    TestApp app;
    AppContext& ctx = app.ctx;
    PacketSpec spec;
    fs::path archive;

    void SetUp() override {
        spec.id = "DEMO";
        BuilderArea area;
        area.number = "12";
        area.echoTag = "GENERAL";
        area.title = "General Chat";
        for (int i = 0; i < 4; ++i) {
            BuilderMessage m;
            m.from = "Ann";
            m.to = "All";
            m.subject = "Hi";
            m.text = "Text\r\n";
            area.messages.push_back(m);
        }
        spec.areas.push_back(area);
        // The same BuilderArea is changed and pushed again, so area 13 gets its own copy of the
        // four messages.
        area.number = "13";
        area.title = "Second";
        spec.areas.push_back(area);
        archive = app.downloads / "DEMO.MO1";
        WritePacket(spec, archive);
        ASSERT_TRUE(WriteBbsDescriptor(app.folder, "DEMO", app.DownloadFolder()));
        // An old date, so a store that does not keep it shows.
        fs::last_write_time(archive, fs::last_write_time(archive) - std::chrono::hours(48));
        StartBrowser(ctx);
        OpenNode(ctx, "DEMO");
    }

    void OpenArea(const std::string& key) {
        OpenNode(ctx, "DEMO.MO1");
        OpenNode(ctx, key);
    }

    std::vector<RowKind> Kinds() const {
        std::vector<RowKind> out;
        for (const auto& r : app.browser.list.Rows()) out.push_back(r.kind);
        return out;
    }

    // An archive that cannot be opened counts as holding no status. zip_name_locate returns an
    // index, where 0 is a valid entry, or -1 when nothing matches. zip_discard closes the archive
    // without writing to it.
    bool ArchiveHoldsStatus() const {
        int error = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        if (!za) return false;
        const bool found = zip_name_locate(za, "DEMO.Exp", ZIP_FL_NOCASE) >= 0;
        zip_discard(za);
        return found;
    }
};

TEST_F(PacketRoundTrip, MarksSurviveLeavingThePacketForItsBbs) {
    OpenArea("DEMO.MO1:12");
    ASSERT_EQ(app.browser.list.Size(), 4u);
    const auto date = fs::last_write_time(archive);
    app.browser.list.selected = 0;
    ShowListItem(ctx);
    app.browser.list.selected = 2;
    MarkSelectedMessage(ctx.browser, MarkCode::Replied);

    OpenNode(ctx, "DEMO");  // the BBS listing moves the marker away from the packet
    EXPECT_TRUE(ArchiveHoldsStatus());
    EXPECT_EQ(fs::last_write_time(archive), date);

    OpenArea("DEMO.MO1:12");
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{RowKind::ReadMessage, RowKind::UnreadMessage,
                                             RowKind::RepliedMessage, RowKind::UnreadMessage}));
}

TEST_F(PacketRoundTrip, AnotherAreaOfThePacketDoesNotTouchTheArchiveTheOutboxDoes) {
    OpenArea("DEMO.MO1:12");
    app.browser.list.selected = 1;
    ShowListItem(ctx);
    OpenNode(ctx, "DEMO.MO1:13");
    // Moving to area 13 saves area 12 in the work folder alone, row 1 of four giving 0100. The
    // archive receives the file when the outbox is opened.
    EXPECT_EQ(ReadWholeFile(*FindNoCase(app.folder.Work(), "DEMO.Exp")), "12=0100\r\n");
    EXPECT_FALSE(ArchiveHoldsStatus());
    OpenNode(ctx, "DEMO:outbox");
    EXPECT_TRUE(ArchiveHoldsStatus());
}

}  // namespace
}  // namespace vm::testing
