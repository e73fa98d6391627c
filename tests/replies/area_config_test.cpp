// Area subscription: the listing from the INF copy or the pending Out/<id>.pdq, toggling,
// saving and resetting; and removing a BBS from the store.
#include "replies/area_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "formats/pdq.h"
#include "navigation/listings.h"
#include "session/add_bbs.h"
#include "session/refresh.h"
#include "session/session.h"
#include "support/fakes.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::BuilderArea;
using testing::PacketSpec;

// Binary mode keeps \r\n and NUL bytes as given. The temporary stream closes at the end of the
// statement, so the file is complete when the function returns.
void WriteFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A tag ends at the first NUL of its record. Without one, find gives npos and substr returns the
// whole record.
std::vector<std::string> Tags(const std::string& pdqFile) {
    std::vector<std::string> tags;
    for (const auto& r : ReadPdqRecords(pdqFile)) tags.push_back(r.substr(0, r.find('\0')));
    return tags;
}

// Four areas; ALPHA and GAMMA subscribed at the BBS.
PacketSpec Spec(unsigned userFlags = 3) {
    PacketSpec spec;
    spec.userFlags = userFlags;
    // The fourth value holds the area flags, 1 for subscribed here and 0 for not. The titles run
    // backwards through the alphabet while the numbers rise, so a sort by name reverses the rows,
    // which the sorting test relies on.
    spec.areas = {BuilderArea{"1", "ALPHA", "Zulu Talk", 1, {}, std::nullopt, false},
                  BuilderArea{"2", "BETA", "Yankee Talk", 0, {}, std::nullopt, false},
                  BuilderArea{"3", "GAMMA", "X-Ray Talk", 1, {}, std::nullopt, false},
                  BuilderArea{"4", "DELTA", "Whiskey Talk", 0, {}, std::nullopt, false}};
    return spec;
}

struct AreaConfig : ::testing::Test {
    testing::TestApp app;
    const std::string node = "DEMO:ini";

    AreaConfig() {
        // This copy gives the listing its areas. Nothing is put into Work, so without further
        // setup the user flags also come from here, that is 3.
        WriteFile(app.root / "Data" / "DEMO.inf", testing::BuildPacketFiles(Spec()).inf);
        app.browser.openPacketMarker = "DEMO.mik";
        ResetTree(app.ctx.browser.tree);
        app.browser.tree.Add("MyComputer", "DEMO", "Velmorinth Demo BBS", NodeKind::Bbs);
        app.browser.tree.Add("DEMO", node, "Area Configuration", NodeKind::AreaConfig);
    }
    fs::path Pdq() const { return app.root / "Out" / "DEMO.pdq"; }

    std::vector<RowKind> Kinds() const {
        std::vector<RowKind> kinds;
        for (const Row& r : app.browser.list.Rows()) kinds.push_back(r.kind);
        return kinds;
    }
    // Changes the row and the changed mark in memory; the pending file is written by
    // SaveAreaConfiguration, so tests that look at the file call that afterwards.
    void Toggle(std::size_t row) {
        app.browser.list.selected = static_cast<int>(row);
        ToggleAreaSubscription(app.ctx.browser);
    }
    // Finds a row by key, as positions shift after a sort. It gives -1 for an unknown key, and
    // callers use the result as an index, so the key must be listed.
    int RowOf(const std::string& key) const {
        const auto& rows = app.browser.list.Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].key == key) return static_cast<int>(i);
        return -1;
    }
};

constexpr RowKind kOn = RowKind::SubscribedArea;
constexpr RowKind kOff = RowKind::UnsubscribedArea;

TEST_F(AreaConfig, ListingFollowsTheAreaFlagsWithoutAPendingFile) {
    app.browser.areaConfigChanged = true;
    OpenNode(app.ctx, node);  // nothing to save: the list is no area configuration yet
    EXPECT_FALSE(fs::exists(Pdq()));

    EXPECT_EQ(app.browser.contentsCaption, "Areas available for 'DEMO'");
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOn, kOff, kOn, kOff}));
    const Row& first = app.browser.list.Rows()[0];
    EXPECT_EQ(first.key, "area:ALPHA");
    EXPECT_EQ(first.text, "1");
    EXPECT_EQ(first.sub, std::vector<std::string>{"Zulu Talk"});
    EXPECT_FALSE(app.browser.areaConfigChanged);

    // Viewing alone writes nothing.
    SaveAreaConfiguration(app.ctx);
    EXPECT_FALSE(fs::exists(Pdq()));
}

TEST_F(AreaConfig, PendingFileDecidesAndAnAreaMissingFromItIsUnsubscribed) {
    // The file overrides the flags both ways: ALPHA and GAMMA are flagged but missing, so they
    // turn off; BETA and DELTA are unflagged but named, so they turn on.
    WriteFile(Pdq(), SerializePdqFile(7, {"BETA", "DELTA"}));
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOff, kOn, kOff, kOn}));
}

// Another reader's text configuration (MultiMail writes DEMO.OLC for a packet of version 3)
// is shown, and the user's change goes into it, each area keeping what it asked for: one
// configuration travels, and no .pdq the door would ignore.
TEST_F(AreaConfig, AnotherReadersOlcIsShownAndTakesTheChanges) {
    const fs::path olc = app.root / "Out" / "DEMO.OLC";
    WriteFile(olc,
              "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n"
              "[beta]\r\nScan = PERSONLY\r\n[DELTA]\r\nScan = ALL\r\n");
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOff, kOn, kOff, kOn}));
    Toggle(0);  // ALPHA too
    SaveAreaConfiguration(app.ctx);
    EXPECT_FALSE(fs::exists(Pdq()));
    // The save keeps the global section and writes one section for each subscribed area, in the
    // order of the area records. The tag beta becomes BETA as the INF spells it and keeps
    // PERSONLY; the newly added ALPHA gets ALL; GAMMA, not subscribed, has no section.
    EXPECT_EQ(ReadFile(olc),
              "[Global Mail Host Configuration]\r\nAreaChanges = ON\r\n"
              "\r\n[ALPHA]\r\nScan = ALL\r\n"
              "\r\n[BETA]\r\nScan = PERSONLY\r\n"
              "\r\n[DELTA]\r\nScan = ALL\r\n");
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOn, kOn, kOff, kOn}));
}

TEST_F(AreaConfig, ATagAnywhereInThePendingFileSubscribesItsArea) {
    // Written against an older INF: a tag the BBS dropped first, the rest in another order.
    WriteFile(Pdq(), SerializePdqFile(7, {"OLDAREA", "GAMMA", "ALPHA", "DELTA"}));
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOn, kOff, kOn, kOn}));

    // Row 1 is BETA. The saved file drops OLDAREA, which has no area record, and puts the four
    // tags in record order.
    Toggle(1);
    SaveAreaConfiguration(app.ctx);
    EXPECT_EQ(Tags(ReadFile(Pdq())), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA", "DELTA"}));
}

// Another reader's pending file may spell the tags in other letters; the save writes the
// INF's spelling.
TEST_F(AreaConfig, ATagInOtherLettersSubscribesItsArea) {
    WriteFile(Pdq(), SerializePdqFile(7, {"beta", "Delta"}));
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOff, kOn, kOff, kOn}));
    Toggle(0);
    SaveAreaConfiguration(app.ctx);
    EXPECT_EQ(Tags(ReadFile(Pdq())), (std::vector<std::string>{"ALPHA", "BETA", "DELTA"}));
}

TEST_F(AreaConfig, TogglingTwiceStillWritesTheWholeSetWithTheUserFlags) {
    ListAreaConfiguration(app.ctx, node);
    Toggle(1);
    EXPECT_EQ(app.browser.list.Rows()[1].kind, kOn);
    Toggle(1);
    EXPECT_EQ(app.browser.list.Rows()[1].kind, kOff);
    // The second toggle restores the first state but the mark stays set, so the save still writes:
    // both subscribed tags in full, not a difference against the BBS flags.
    EXPECT_TRUE(app.browser.areaConfigChanged);

    SaveAreaConfiguration(app.ctx);

    const std::string file = ReadFile(Pdq());
    ASSERT_EQ(file.size(), kPdqHeaderSize + 2 * kPdqRecordSize);
    EXPECT_EQ(ReadPdqFlags(file), 7u);  // user flags 3, plus 4
    EXPECT_EQ(Tags(file), (std::vector<std::string>{"ALPHA", "GAMMA"}));
    EXPECT_FALSE(app.browser.areaConfigChanged);
    EXPECT_EQ(app.browser.statusText, "");
}

TEST_F(AreaConfig, FlagsComeFromThePacketHeaderOrTheInfCopy) {
    struct Case {
        bool workInf, dataInf;
        unsigned flags;
    };
    // The flags are taken at saving time: 9 + 4 from the Work header when it exists, 3 + 4 from
    // the Data copy, and 4 alone with neither. The order of the cases matters, since the last one
    // deletes the Data copy for good.
    for (const Case& c :
         {Case{true, true, 9 + 4}, Case{false, true, 3 + 4}, Case{false, false, 4}}) {
        fs::remove(app.root / "Work" / "DEMO.INF");
        if (c.workInf)
            WriteFile(app.root / "Work" / "DEMO.INF", testing::BuildPacketFiles(Spec(9)).inf);
        ListAreaConfiguration(app.ctx, node);
        // Deleted after listing, because the listing needs the areas in it, and before saving, so
        // that the save finds no flags.
        if (!c.dataInf) fs::remove(app.root / "Data" / "DEMO.inf");
        Toggle(0);
        SaveAreaConfiguration(app.ctx);
        EXPECT_EQ(ReadPdqFlags(ReadFile(Pdq())), c.flags) << c.workInf << c.dataInf;
    }
}

TEST_F(AreaConfig, SortedListingIsSavedInTheOrderOfTheAreaRecords) {
    ListAreaConfiguration(app.ctx, node);
    SortListByColumn(app.ctx.browser, app.ctx.events, 1);  // by name: Whiskey, X-Ray, Yankee, Zulu
    ASSERT_EQ(app.browser.list.Rows()[0].key, "area:DELTA");
    // The display order is now DELTA, GAMMA, BETA, ALPHA. Rows are looked up by key, and the save
    // must go back to record order instead of writing the tags as shown.
    Toggle(static_cast<std::size_t>(RowOf("area:DELTA")));
    Toggle(static_cast<std::size_t>(RowOf("area:BETA")));

    SaveAreaConfiguration(app.ctx);
    EXPECT_EQ(Tags(ReadFile(Pdq())), (std::vector<std::string>{"ALPHA", "BETA", "GAMMA", "DELTA"}));

    // Read back in step with the area records, every area stays subscribed.
    ListAreaConfiguration(app.ctx, node);
    EXPECT_EQ(Kinds(), std::vector<RowKind>(4, kOn));
}

TEST_F(AreaConfig, ResetDropsThePendingFileAndListsTheFlagsAgain) {
    WriteFile(Pdq(), SerializePdqFile(7, {"BETA"}));
    // Another id and capital letters in the extension: the reset removes this file too. The
    // toggled DELTA is dropped along with the pending file, so the rows show the INF flags again
    // and a later save has nothing to write.
    WriteFile(app.root / "Out" / "OTHER.PDQ", "x");
    OpenNode(app.ctx, node);
    Toggle(3);

    ResetAreaSubscription(app.ctx);

    EXPECT_FALSE(fs::exists(Pdq()));
    EXPECT_FALSE(fs::exists(app.root / "Out" / "OTHER.PDQ"));
    EXPECT_EQ(Kinds(), (std::vector<RowKind>{kOn, kOff, kOn, kOff}));
    EXPECT_FALSE(app.browser.areaConfigChanged);
    EXPECT_FALSE(app.browser.Enabled(Command::ResetAreaSubscription));
    SaveAreaConfiguration(app.ctx);
    EXPECT_FALSE(fs::exists(Pdq()));
}

struct RemoveBbsTest : AreaConfig {
    void ListBbsRows() {
        // Data must hold the files before the node is opened, because the rows are made from them:
        // DEMO and OTHER, each with a .dir and an .inf file.
        WriteFile(app.root / "Data" / "DEMO.dir", app.DownloadFolder() + "\r\n");
        for (const char* name : {"DEMO.Log", "DEMO.abk", "DEMO.sig", "OTHER.dir", "OTHER.inf"})
            WriteFile(app.root / "Data" / name, "x");
        OpenNode(app.ctx, "MyComputer");
        for (std::size_t i = 0; i < app.browser.list.Size(); ++i)
            if (app.browser.list.Rows()[i].sub.at(1) == "DEMO")
                app.browser.list.selected = static_cast<int>(i);
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_GE(app.browser.list.selected, 0);
    }
    bool InData(const std::string& name) const { return fs::exists(app.root / "Data" / name); }
};

TEST_F(RemoveBbsTest, YesDeletesTheFourFilesOnly) {
    ListBbsRows();
    app.prompts.answers = {Answer::Yes};

    RemoveBbs(app.ctx);

    EXPECT_EQ(app.prompts.Questions(),
              std::vector<std::string>{"Attention: do you really want remove the BBS "
                                       "Velmorinth Demo BBS ?"});
    for (const char* gone : {"DEMO.dir", "DEMO.inf", "DEMO.Log", "DEMO.abk"})
        EXPECT_FALSE(InData(gone)) << gone;
    // Sharing the name is not enough to be deleted: DEMO.sig stays. The row and the tree node go
    // with the files.
    EXPECT_TRUE(InData("DEMO.sig"));
    EXPECT_TRUE(InData("OTHER.dir"));
    ASSERT_EQ(app.browser.list.Size(), 1u);
    EXPECT_EQ(app.browser.list.Rows()[0].sub[1], "OTHER");
    EXPECT_EQ(app.browser.tree.Find("DEMO"), nullptr);
}

// The backup a "Yes" kept and an older reply packet set aside, in other letters too: a BBS
// registered later under the same id would take them for its own.
TEST_F(RemoveBbsTest, YesDeletesTheCopiesOfItsReplyPacketsToo) {
    // The second name is in lower case and has more after .new, yet belongs to DEMO; OTHER.new
    // shows that the id has to match.
    for (const char* name : {"DEMO.new", "demo.new.20260101-120000.old", "OTHER.new"})
        WriteFile(app.root / "Data" / name, "PK");
    ListBbsRows();
    app.prompts.answers = {Answer::Yes};
    RemoveBbs(app.ctx);
    EXPECT_FALSE(InData("DEMO.new"));
    EXPECT_FALSE(InData("demo.new.20260101-120000.old"));
    EXPECT_TRUE(InData("OTHER.new"));
}

TEST_F(RemoveBbsTest, NoKeepsEverything) {
    ListBbsRows();
    app.prompts.answers = {Answer::No};
    RemoveBbs(app.ctx);
    EXPECT_TRUE(InData("DEMO.dir"));
    EXPECT_TRUE(InData("DEMO.Log"));
    EXPECT_EQ(app.browser.list.Size(), 2u);
}

}  // namespace
}  // namespace vm
