// Files of a packet and of the outbox larger than any door or reader writes are refused before
// they are read, and the user is told once. The large files are sparse: nothing is written.
#include "model/bounded_reads.h"

#include <gtest/gtest.h>

#include <fstream>

#include "navigation/listings.h"
#include "personal/address_book.h"
#include "personal/signatures.h"
#include "personal/taglines.h"
#include "session/session.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::TestApp;

const std::string kPacket = "DEMO.MO1";

void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file of `size` bytes that takes no room on the disk.
void Sparse(const fs::path& file, std::uint64_t size) {
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
}

std::size_t ToldAbout(const TestApp& app, const fs::path& file) {
    std::size_t n = 0;
    for (const auto& s : app.prompts.shown)
        if (s.kind == "message" && s.text.find(file.string()) != std::string::npos &&
            s.text.find("It is not read.") != std::string::npos)
            ++n;
    return n;
}

TEST(BoundedReads, AFileIsReadUpToItsLimitAndRefusedPastIt) {
    TestApp app;
    const fs::path file = app.root / "Work" / "file";
    WriteFile(file, "12345");
    EXPECT_EQ(ReadFileUpTo(file, 5).bytes, "12345");
    const BoundedFile refused = ReadFileUpTo(file, 4);
    EXPECT_FALSE(refused.bytes);
    EXPECT_EQ(refused.refusedSize, 5u);
    EXPECT_FALSE(ReadFileUpTo(app.root / "Work" / "missing", 4).bytes);
}

struct Packet : ::testing::Test {
    TestApp app;
    fs::path work = app.root / "Work";
    void SetUp() override {
        testing::PacketSpec spec;
        testing::BuilderMessage m;
        m.from = "Sam";
        m.to = "All";
        m.subject = "Hello";
        m.text = "Hello\r\n";
        spec.areas.push_back({"1", "ONE", "One", 1, {m}, std::nullopt, true});
        spec.newFiles = std::string("FILE.ZIP\r\n");
        testing::WritePacketFiles(spec, work);
        testing::WritePacketFiles(spec, app.root / "Data");
        app.browser.openPacketMarker = kPacket;
        ResetTree(app.browser.tree);
        app.browser.tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
        app.browser.tree.Add("DEMO", kPacket, kPacket, NodeKind::Packet);
        app.browser.tree.selectedKey = kPacket;
    }
    fs::path Member(const std::string& name) { return *FindNoCase(work, name); }
};

// The area listing reads the INF and the index whole: past the limit the INF names no area
// and the index lists none, and listing again does not tell again.
TEST_F(Packet, AnOversizedInfOrIndexIsRefusedAndToldOnce) {
    struct Case {
        const char* member;
        std::uint64_t limit;
        std::string areaTitle;  // of the area row, when there is one
    };
    for (const Case& c :
         {Case{"demo.inf", kMaxInfBytes, ""}, Case{"demo.mix", kMaxMixBytes, "-"}}) {
        SCOPED_TRACE(c.member);
        SetUp();
        ListPacketAreas(app.ctx, kPacket);
        ASSERT_EQ(app.browser.list.Size(), 3u);  // Personal, New Files, the area
        EXPECT_EQ(app.browser.list.Rows()[2].sub[0], "One");
        const fs::path file = Member(c.member);
        Sparse(file, c.limit + 1);
        ListPacketAreas(app.ctx, kPacket);
        ListPacketAreas(app.ctx, kPacket);
        const auto& rows = app.browser.list.Rows();
        EXPECT_EQ(rows.size() == 3 ? rows[2].sub[0] : "-", c.areaTitle);
        EXPECT_EQ(ToldAbout(app, file), 1u);
    }
}

TEST_F(Packet, AnOversizedListOfNewFilesIsRefused) {
    const fs::path file = Member("newfiles.bw");
    Sparse(file, kMaxTextFileBytes + 1);
    ShowNewFiles(app.ctx);
    EXPECT_EQ(ToldAbout(app, file), 1u);
    EXPECT_TRUE(app.messagePane.rtf.empty());
}

// A record file of the outbox past its limit lists nothing and stays as it is.
TEST_F(Packet, AnOversizedRecordFileOfTheOutboxIsRefusedAndKept) {
    app.browser.tree.Add("DEMO", "DEMO:outbox", "OutBox", NodeKind::Outbox);
    app.browser.tree.selectedKey = "DEMO:outbox";
    const fs::path upl = app.root / "Out" / "DEMO.upl";
    Sparse(upl, kMaxUplBytes + 1);
    ListOutbox(app.ctx);
    EXPECT_TRUE(app.browser.list.Empty());
    EXPECT_EQ(ToldAbout(app, upl), 1u);
    EXPECT_EQ(fs::file_size(upl), kMaxUplBytes + 1);
}

// The address book and the tagline archive past their limits load empty, and saving does not
// replace them with what was loaded: each would then hold the new entry alone.
TEST(BoundedReads, AnOversizedAddressBookOrTaglineArchiveIsKept) {
    TestApp app;
    ResetTree(app.browser.tree);
    app.browser.tree.Add("MyComputer", "DEMO", "Demo", NodeKind::Bbs);
    const fs::path book = app.root / "Data" / "DEMO.abk";
    const std::uint64_t bookSize = 65535 * kAddressBookRecordSize + 1;
    Sparse(book, bookSize);
    ListAddressBook(app.ctx, "DEMO");
    EXPECT_TRUE(app.browser.list.Empty());
    EXPECT_EQ(ToldAbout(app, book), 1u);
    EXPECT_FALSE(AppendAddressBookEntry(app.folder, "DEMO", AddressBookRecord{"Ann", "1:2/3", ""}));
    EXPECT_EQ(fs::file_size(book), bookSize);

    const fs::path archive = app.root / "Data" / "tag.vmr";
    Sparse(archive, kMaxTextFileBytes + 1);
    TaglineEditorForm form;
    form.Load(app.ctx);
    EXPECT_TRUE(form.list.Items().empty());
    EXPECT_EQ(ToldAbout(app, archive), 1u);
    EXPECT_FALSE(SaveTaglineArchive(app.folder, {"New one"}));
    EXPECT_EQ(fs::file_size(archive), kMaxTextFileBytes + 1);

    // A signature too large to be one shows empty in its editor, and the user is told why.
    const fs::path signature = app.root / "Data" / "Huge.sig";
    Sparse(signature, kMaxTextFileBytes + 1);
    SignatureEditorForm signatures;
    signatures.Load(app.folder);
    ASSERT_EQ(signatures.names, std::vector<std::string>{"Huge"});
    signatures.Click(app.ctx, 0);
    EXPECT_EQ(signatures.text, "");
    EXPECT_EQ(ToldAbout(app, signature), 1u);
}

}  // namespace
}  // namespace vm
