// The address book: its fixed-record file, the listing, the editor's three modes, deletion,
// the chooser and the FidoNet address check.
#include "personal/address_book.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/codecs.h"
#include "session/refresh.h"
#include "session/session.h"
#include "support/fakes.h"

namespace vm {
namespace {

// Binary mode keeps every CR and LF as stored, so the comparisons below see the exact bytes. A
// file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the code under test opens the file.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A record spelled out byte by byte, independent of the writer under test.
std::string RawRecord(const std::string& name, const std::string& address,
                      const std::string& comments) {
    // Each piece must fit its field: the subtraction is unsigned, so a longer one would wrap to a
    // huge count and make the string constructor throw. The widths 36, 15 and 200 add up to 251
    // bytes; "Alpha Beta" has 10 characters and is followed by 26 blanks.
    return name + std::string(36 - name.size(), ' ') + address +
           std::string(15 - address.size(), ' ') + comments +
           std::string(200 - comments.size(), ' ');
}

TEST(AddressBookRecord, FieldsArePaddedWithBlanksOrCutToTheirWidths) {
    const std::string exact36(36, 'N');
    const std::string long40 = std::string(36, 'L') + "CUT!";
    EXPECT_EQ(WriteAddressBookRecord({"Alpha Beta", "1:234/56", "Line one\r\nLine two"}),
              RawRecord("Alpha Beta", "1:234/56", "Line one\r\nLine two"));
    // A name of exactly 36 characters gets no padding, and the address follows it with no
    // separator.
    EXPECT_EQ(WriteAddressBookRecord({exact36, "1:2/3", ""}), RawRecord(exact36, "1:2/3", ""));
    // All three fields are too long here. The address keeps its first 15 characters, so
    // "1:234/56.7890123456" ends after "789012".
    EXPECT_EQ(WriteAddressBookRecord({long40, "1:234/56.7890123456", std::string(210, 'c')}),
              RawRecord(std::string(36, 'L'), "1:234/56.789012", std::string(200, 'c')));
}

TEST(AddressBookRecord, CommentsWithLineBreaksKeepTheRecordsAligned) {
    // Records are found by size alone. The line breaks in the first comment are ordinary field
    // content and must not end the record early.
    const std::string bytes =
        RawRecord("One", "1:1/1", "a\r\nb\r\nc") + RawRecord("Two", "2:2/2", "");
    ASSERT_EQ(bytes.size(), 2 * kAddressBookRecordSize);
    const auto records = ReadAddressBookRecords(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(TrimTrailingBlanks(records[0].comments), "a\r\nb\r\nc");
    EXPECT_EQ(TrimTrailingBlanks(records[1].userName), "Two");
    // The address comes back with its padding, here 5 characters and 10 blanks, so code that shows
    // or compares it has to allow for the blanks.
    EXPECT_EQ(records[1].address, "2:2/2          ");
    // Writing back what was read gives the same bytes, which lets the book be rewritten without
    // altering entries nobody edited.
    EXPECT_EQ(WriteAddressBookRecord(records[0]) + WriteAddressBookRecord(records[1]), bytes);
}

TEST(CheckFidoAddressBox, RefusesWithTheMessageAndEmptiesTheBox) {
    testing::FakePrompts prompts;
    std::string box = "1:234";
    EXPECT_FALSE(CheckFidoAddressBox(prompts, box, false));
    EXPECT_EQ(box, "");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text,
              "Invalid Fidonet Address. The form is zone:net/node[.point], e.g. 2:335/107.");
    EXPECT_EQ(prompts.shown[0].title, "Velmorinth");

    // The book's editor checks an empty box too; the compose dialog lets it pass.
    box.clear();
    // The box is empty for both calls, so only the last argument decides: false refuses an empty
    // address, true accepts it.
    EXPECT_FALSE(CheckFidoAddressBox(prompts, box, false));
    EXPECT_TRUE(CheckFidoAddressBox(prompts, box, true));
    box = "1:234/56.7";
    EXPECT_TRUE(CheckFidoAddressBox(prompts, box, false));
    EXPECT_EQ(box, "1:234/56.7");
    // One message for "1:234" and one for the refused empty box; the two accepted calls add none.
    EXPECT_EQ(prompts.Messages().size(), 2u);
}

struct AddressBook : ::testing::Test {
    testing::TestApp app;
    const std::string bookNode = "DEMO:history";

    // Builds one BBS under the root with an outbox, an address book and a packet holding two
    // message areas. The book node starts out selected, so a test about another node must move
    // selectedKey itself.
    AddressBook() {
        ResetTree(app.ctx.browser.tree);
        app.browser.tree.Add("MyComputer", "DEMO", "Demo BBS", NodeKind::Bbs);
        app.browser.tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
        app.browser.tree.Add("DEMO", bookNode, "Address Book", NodeKind::AddressBook);
        app.browser.tree.Add("DEMO", "DEMO.MO1", "DEMO.MO1", NodeKind::Packet);
        app.browser.tree.Add("DEMO.MO1", "DEMO.MO1:12", "Chat", NodeKind::Area);
        app.browser.tree.Add("DEMO.MO1", "DEMO.MO1:Personal", "Personal Messages",
                             NodeKind::Personal);
        app.browser.openPacketMarker = "DEMO.mik";
        app.browser.tree.selectedKey = bookNode;
    }

    fs::path Book() const { return app.root / "Data" / "DEMO.abk"; }

    // The listing of the book, with the row of `name` selected.
    void ListAndSelect(const std::string& name) {
        ListAddressBook(app.ctx, "DEMO");
        const auto rows = app.browser.list.Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].text == name) app.browser.list.selected = static_cast<int>(i);
    }
};

TEST_F(AddressBook, ListingShowsTheEntriesSortedByName) {
    WriteFile(Book(), RawRecord("zed", "2:2/2", "last\r\nline  ") +
                          RawRecord("Alpha Beta", "1:234/56", "friend"));
    ListAddressBook(app.ctx, "DEMO");

    const Browser& b = app.browser;
    EXPECT_EQ(b.contentsCaption, "Address Book Entries for 'Demo BBS'");
    ASSERT_EQ(b.list.Columns().size(), 3u);
    EXPECT_EQ(b.list.Columns()[0].title, "UserName");
    EXPECT_DOUBLE_EQ(b.list.Columns()[0].fraction, 0.25);
    EXPECT_EQ(b.list.Columns()[1].title, "Address");
    EXPECT_DOUBLE_EQ(b.list.Columns()[1].fraction, 1.0 / 6);
    EXPECT_EQ(b.list.Columns()[2].title, "Comment");
    EXPECT_DOUBLE_EQ(b.list.Columns()[2].fraction, 0.4);

    ASSERT_EQ(b.list.Size(), 2u);
    const Row& first = b.list.Rows()[0];
    EXPECT_EQ(first.text, "Alpha Beta");
    // The address cell keeps its blanks up to 15 characters, while the comment cell is trimmed.
    EXPECT_EQ(first.sub, (std::vector<std::string>{"1:234/56       ", "friend"}));
    EXPECT_EQ(first.kind, RowKind::AddressBook);
    EXPECT_EQ(first.largeIcon, 6);
    // The key ends in both fields at full width: the 10 letters of the name plus 26 blanks make
    // 36, then the padded address. Only this tail is compared, so the test leaves the front of the
    // key open.
    const std::string keyTail = "£Alpha Beta" + std::string(26, ' ') + "$1:234/56       ";
    // Guards the subtraction below, which would wrap if the key were shorter than the tail.
    ASSERT_GT(first.key.size(), keyTail.size());
    EXPECT_EQ(first.key.substr(first.key.size() - keyTail.size()), keyTail);
    // Cell 0 is the row's text and the sub cells follow, so cell 2 is the comment. Its trailing
    // blanks are gone, but the inner CR LF stays; the helper checked next turns that into a plain
    // LF.
    EXPECT_EQ(b.list.Rows()[1].Cell(2), "last\r\nline");
    EXPECT_EQ(AddressBookRowComment(b.list.Rows()[1]), "last\nline");
}

TEST_F(AddressBook, MissingFileListsNoRowsAndTwoEqualEntriesGetTwoRows) {
    ListAddressBook(app.ctx, "DEMO");
    EXPECT_TRUE(app.browser.list.Empty());
    // The two records differ only in their comments, so neither may hide the other in the list.
    WriteFile(Book(), RawRecord("Same", "1:1/1", "a") + RawRecord("Same", "1:1/1", "b"));
    ListAddressBook(app.ctx, "DEMO");
    EXPECT_EQ(app.browser.list.Size(), 2u);
}

TEST_F(AddressBook, NewEntryIsAppendedAndTheFileCreated) {
    auto form = OpenNewAddressBookEntry(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Caption(), "Address Book - New Entry");
    EXPECT_EQ(form->bbsId, "DEMO");
    // Joining the three boxes checks with one comparison that each is empty.
    EXPECT_EQ(form->userName + form->address + form->comments, "");
    form->userName = "Gamma";
    form->comments = "met at\r\nthe meeting";
    EXPECT_TRUE(AcceptAddressBookEntry(app.ctx, *form));  // an empty address is saved
    // The same form is accepted a second time. It must add a second record rather than change the
    // one just saved.
    form->userName = "Delta";
    form->address = "1:2/3";
    form->comments.clear();
    EXPECT_TRUE(AcceptAddressBookEntry(app.ctx, *form));
    EXPECT_EQ(ReadFile(Book()),
              RawRecord("Gamma", "", "met at\r\nthe meeting") + RawRecord("Delta", "1:2/3", ""));
}

TEST_F(AddressBook, EditChangesEveryEqualEntryAndDeleteOnlyTheFirst) {
    const std::string other = RawRecord("Other", "3:3/3", "keep");
    // Entries count as equal when name and address match exactly. The comments "first" and
    // "second" do not matter, while the lower-case "same" is a different entry.
    WriteFile(Book(), RawRecord("Same", "1:1/1", "first") + other +
                          RawRecord("Same", "1:1/1", "second") +
                          RawRecord("same", "1:1/1", "other case"));
    ListAndSelect("Same");
    auto form = OpenEditAddressBookEntry(app.ctx);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Caption(), "Address Book - Edit Entry");
    EXPECT_EQ(form->address, "1:1/1          ");
    form->userName = "Renamed";
    form->address = "1:1/2";
    form->comments = "new";
    EXPECT_TRUE(AcceptAddressBookEntry(app.ctx, *form));
    const std::string renamed = RawRecord("Renamed", "1:1/2", "new");
    const std::string lower = RawRecord("same", "1:1/1", "other case");
    // Both matches are rewritten where they stood, so the order of the file is unchanged, and both
    // now carry the new comment.
    EXPECT_EQ(ReadFile(Book()), renamed + other + renamed + lower);

    ListAndSelect("Renamed");
    DeleteAddressBookEntry(app.ctx);
    // The helper selected the last "Renamed" row, yet the first matching record in the file is the
    // one removed.
    EXPECT_EQ(ReadFile(Book()), other + renamed + lower);
    EXPECT_TRUE(app.prompts.shown.empty());  // deleted at once, without a question
}

TEST_F(AddressBook, EditOfAnEntryNoLongerInTheFileChangesNothingAndSaysSo) {
    WriteFile(Book(), RawRecord("Kept", "1:1/1", ""));
    ListAndSelect("Kept");
    auto form = OpenEditAddressBookEntry(app.ctx);
    ASSERT_TRUE(form);
    // The file changes while the form is open, so the entry the form was opened on can no longer
    // be found. The edit must not be appended as a new record instead.
    WriteFile(Book(), RawRecord("Else", "2:2/2", ""));
    form->userName = "Changed";
    EXPECT_FALSE(AcceptAddressBookEntry(app.ctx, *form));
    EXPECT_EQ(ReadFile(Book()), RawRecord("Else", "2:2/2", ""));
    EXPECT_EQ(app.prompts.Messages().size(), 1u);
}

TEST_F(AddressBook, EditNeedsASelectedAddressBookRowAndTheRootHasNoBook) {
    // The book node is selected but nothing has been listed yet, so there is no row to edit.
    EXPECT_FALSE(OpenEditAddressBookEntry(app.ctx));
    app.browser.tree.selectedKey = "MyComputer";
    EXPECT_FALSE(OpenNewAddressBookEntry(app.ctx));
    EXPECT_FALSE(OpenCaptureAddressBookEntry(app.ctx));
}

struct CaptureCase {
    const char* node;
    NodeKind kind;
    // The row's cells after its text column; which of them holds the correspondent depends on the
    // selected tree node.
    std::vector<std::string> sub;
    const char* name;
};

TEST_F(AddressBook, CaptureTakesTheCorrespondentOfTheListAndTheSenderAddress) {
    const std::string longName = std::string(36, 'X') + "YZ";
    // In an area the name is the first sub cell. In the personal list it is the second, because a
    // number comes first, and in the outbox it is the second too, after the area name.
    const CaptureCase cases[] = {
        {"DEMO.MO1:12", NodeKind::Area, {"From Name", "To Name", "Subj"}, "From Name"},
        {"DEMO.MO1:Personal",
         NodeKind::Personal,
         {"12", "Personal From", "Me", "S"},
         "Personal From"},
        {"DEMO:outbox", NodeKind::Outbox, {"Chat", "Reply To", "Subj"}, "Reply To"},
    };
    for (const auto& c : cases) {
        app.browser.tree.selectedKey = c.node;
        app.browser.list.Clear();
        app.browser.list.AddRow({"k", "00001", c.sub, RowKind::ReadMessage, 4});
        app.browser.list.selected = 0;
        // The address comes from the browser's state, not from the row, which carries none.
        app.browser.senderAddress = "1:234/56.7";
        auto form = OpenCaptureAddressBookEntry(app.ctx);
        ASSERT_TRUE(form) << c.node;
        EXPECT_EQ(form->Caption(), "Address Book - Capturing Entry");
        EXPECT_EQ(form->bbsId, "DEMO") << c.node;
        EXPECT_EQ(form->userName, c.name) << c.node;
        EXPECT_EQ(form->address, "1:234/56.7");
        EXPECT_EQ(form->comments, "");
    }

    // A name longer than the field is cut; the message list is not replaced by the book.
    Row first = app.browser.list.Rows()[0];
    first.sub[1] = longName;
    app.browser.list.SetRow(0, first);
    auto form = OpenCaptureAddressBookEntry(app.ctx);
    ASSERT_TRUE(form);
    // Taken after the row was replaced and the form opened, so any difference afterwards could
    // only come from accepting the entry.
    const auto listBefore = app.browser.list.revision;
    EXPECT_TRUE(AcceptAddressBookEntry(app.ctx, *form));
    EXPECT_EQ(app.browser.list.revision, listBefore);
    EXPECT_EQ(ReadFile(Book()), RawRecord(std::string(36, 'X'), "1:234/56.7", ""));
}

TEST_F(AddressBook, TornTailIsKeptAndTheNextEntryStartsOnARecordBoundary) {
    // The file is 255 bytes long: one full record of 251 and 4 bytes of a second.
    WriteFile(Book(), RawRecord("Whole", "1:1/1", "") + "Torn");
    const auto records = ReadAddressBook(app.folder, "DEMO");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(TrimTrailingBlanks(records[1].userName), "Torn");
    ASSERT_TRUE(AppendAddressBookEntry(app.folder, "DEMO", {"Next", "2:2/2", ""}));
    // The torn record is first filled up with blanks to 251 bytes, so the new one starts at byte
    // 502. Appending straight after "Torn" would shift every later field.
    EXPECT_EQ(ReadFile(Book()), RawRecord("Whole", "1:1/1", "") + RawRecord("Torn", "", "") +
                                    RawRecord("Next", "2:2/2", ""));
}

TEST_F(AddressBook, ChooserListsTheCurrentBbsBookInFileOrder) {
    // The chooser finds the book through the open packet marker; the part before the dot, DEMO,
    // names the BBS.
    app.browser.openPacketMarker = "DEMO.MO1";
    UserListForm empty = OpenUserList(app.ctx.browser, app.ctx.folder);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_FALSE(empty.Choice());  // OK leaves the compose dialog's boxes alone

    WriteFile(Book(), RawRecord("Zulu", "2:2/2", "z  ") + RawRecord("Alpha", "1:234/56", "a"));
    UserListForm form = OpenUserList(app.ctx.browser, app.ctx.folder);
    ASSERT_EQ(form.entries.size(), 2u);
    // Zulu stays first because the chooser keeps file order, unlike the sorted listing.
    EXPECT_EQ(form.entries[0].userName, "Zulu");
    EXPECT_EQ(form.entries[0].address, "2:2/2          ");
    EXPECT_EQ(form.entries[0].comment, "z");
    // The entry still holds the padded address, but the choice hands out both name and address
    // without trailing blanks. The first entry counts as chosen until selected is changed.
    EXPECT_EQ(form.Choice(), std::make_pair(std::string("Zulu"), std::string("2:2/2")));
    form.selected = 1;
    EXPECT_EQ(form.Choice(), std::make_pair(std::string("Alpha"), std::string("1:234/56")));
}

}  // namespace
}  // namespace vm
