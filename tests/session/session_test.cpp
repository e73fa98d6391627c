/*
 * Checks how the browser moves between nodes and what it remembers of the way. OpenNode selects a
 * node, fills the list and records the key in the history; GoBack and GoForward walk that history,
 * OpenListItem turns the selected row into a node to open, and ReopenLastPlace starts from a saved
 * key. They all work on the one browser state held by the fixture, so the order of calls matters:
 * the tree has to be built, by hand or by StartBrowser, before a node in it can be opened.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/packets_fixture.h"

namespace vm::testing {
namespace {

// Three address-book nodes: opening one lists nothing and touches no file, so the history
// rules are seen on their own.
struct HistoryApp : NavApp {
    // The nodes are put into the tree by hand and no BBS is registered on disk. A rebuild of the
    // tree therefore loses them, which the RootRebuilt cases depend on.
    HistoryApp() {
        ResetTree(ctx.browser.tree);
        for (std::string id : {"A", "B", "C", "D"}) {
            browser.tree.Add("MyComputer", id, id, NodeKind::Bbs);
            browser.tree.Add(id, id + ":history", "Address Book", NodeKind::AddressBook);
        }
    }
};

// One walk through the tree and the state expected after its last step. Nothing is checked between
// steps, so a case that needs an intermediate state has to end there.
struct HistoryCase {
    const char* name;
    // "A".."D" opens that BBS's address book, "root" the root, "<" Back, ">" Forward.
    std::vector<std::string> steps;
    std::vector<std::string> history;
    // Zero-based index into the history: after A, B, C and one step back it is 1, the entry of B.
    int position;
    bool backEnabled;
    bool forwardEnabled;
    std::string selected;
    int unreachable;  // "Item not reachable" messages
};

class HistoryTest : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryTest, FollowsTheSteps) {
    const HistoryCase& c = GetParam();
    HistoryApp app;
    for (const auto& s : c.steps) {
        // Whatever is not one of the three special words is taken as a BBS id and gets the
        // :history suffix.
        if (s == "<")
            GoBack(app.ctx);
        else if (s == ">")
            GoForward(app.ctx);
        else if (s == "root")
            OpenNode(app.ctx, "MyComputer");
        else
            OpenNode(app.ctx, s + ":history");
    }
    EXPECT_EQ(app.browser.history.keys, c.history);
    EXPECT_EQ(app.browser.history.position, c.position);
    EXPECT_EQ(app.browser.Enabled(Command::GoBack), c.backEnabled);
    EXPECT_EQ(app.browser.Enabled(Command::GoForward), c.forwardEnabled);
    EXPECT_EQ(app.browser.tree.selectedKey, c.selected);
    int unreachable = 0;
    // Adds 1 for each matching message; other messages are not counted and would not fail the
    // case.
    for (const auto& m : app.prompts.Messages()) unreachable += m == "Item not reachable";
    EXPECT_EQ(unreachable, c.unreachable);
    // The flag has to be down once the walk is over, also when a step met a node that no longer
    // exists.
    EXPECT_FALSE(app.browser.history.stepping);
}

// In NewNodeDropsTheEntriesAfter, A, B, C and Back leave the position at 1; opening D drops C and
// takes index 2, so Forward has nothing left to reach. In RootRebuiltThenBack the position still
// moves from 1 to 0 although A's node is gone: one message is shown, the selection stays on the
// root, and Forward stays disabled. The follow-up case shows that GoForward then returns to the
// root's entry without a second message.
INSTANTIATE_TEST_SUITE_P(
    Storia, HistoryTest,
    ::testing::Values(
        HistoryCase{"SameNodeTwice", {"A", "A"}, {"A:history"}, 0, false, false, "A:history", 0},
        HistoryCase{"BackFromThird",
                    {"A", "B", "C", "<"},
                    {"A:history", "B:history", "C:history"},
                    1,
                    true,
                    true,
                    "B:history",
                    0},
        HistoryCase{"NewNodeDropsTheEntriesAfter",
                    {"A", "B", "C", "<", "D"},
                    {"A:history", "B:history", "D:history"},
                    2,
                    true,
                    false,
                    "D:history",
                    0},
        HistoryCase{"BackToTheFirstDisablesBack",
                    {"A", "B", "<"},
                    {"A:history", "B:history"},
                    0,
                    false,
                    true,
                    "A:history",
                    0},
        HistoryCase{"ForwardToTheLastDisablesForward",
                    {"A", "B", "C", "<", "<", ">", ">"},
                    {"A:history", "B:history", "C:history"},
                    2,
                    true,
                    false,
                    "C:history",
                    0},
        // Opening the root rebuilds the tree: the address book nodes are gone.
        HistoryCase{"RootRebuiltThenBack",
                    {"A", "root", "<"},
                    {"A:history", "MyComputer"},
                    0,
                    false,
                    false,
                    "MyComputer",
                    1},
        HistoryCase{"RootRebuiltThenBackAndForward",
                    {"B", "A", "root", "<", ">"},
                    {"B:history", "A:history", "MyComputer"},
                    2,
                    true,
                    false,
                    "MyComputer",
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenNode, WritesTheObjectCountAndClearsTheStatus) {
    NavApp app;
    // Registered before StartBrowser, which opens the root and lists what is registered by then:
    // two BBSes, hence the count of 2.
    app.Register(SamplePacket("AAA"));
    app.Register(SamplePacket("BBB"));
    // Leftovers in the status line, the item flag and the message pane, so that the checks below
    // prove they are cleared and were not empty to begin with.
    app.browser.statusText = "left over";
    app.browser.itemShown = true;
    app.messagePane.plain = "old text";
    StartBrowser(app.ctx);
    EXPECT_EQ(app.browser.countText, "2 object(s)");
    EXPECT_EQ(app.browser.statusText, "");
    EXPECT_FALSE(app.browser.itemShown);
    EXPECT_EQ(app.messagePane.PlainText(), "");
    // Opening has ended: the browser takes input again and the busy state is off.
    EXPECT_TRUE(app.events.browserEnabled);
    EXPECT_FALSE(app.events.busy);
    EXPECT_EQ(app.browser.history.keys, std::vector<std::string>{"MyComputer"});
}

TEST(OpenNode, AddressBookNodeListsTheBbsBook) {
    HistoryApp app;
    // A row from an earlier listing, which has to go even though the address book brings no rows
    // of its own.
    app.browser.list.AddRow(Row{"x", "x", {}, RowKind::Bbs, 2});
    OpenNode(app.ctx, "A:history");
    EXPECT_EQ(app.browser.contentsCaption, "Address Book Entries for 'A'");
    EXPECT_TRUE(app.browser.list.Empty());
    EXPECT_EQ(app.browser.countText, "0 object(s)");
}

// Cancel on the question of an edited reply: the node is not opened, the history not moved,
// and the edit waits where it was.
TEST(OpenNode, CancelOnAnEditedReplyStaysWhereTheUserWas) {
    HistoryApp app;
    OpenNode(app.ctx, "A:history");
    // These two flags stand in for a reply being edited with unsaved changes; without them
    // OpenNode would ask nothing and the queued Cancel would stay unused.
    app.browser.commandFacts.editing = true;
    app.browser.replyModified = true;
    app.prompts.answers = {Answer::Cancel};
    OpenNode(app.ctx, "B:history");
    EXPECT_EQ(app.prompts.Questions(),
              std::vector<std::string>{"Reply modified. Do you want save it?"});
    EXPECT_EQ(app.browser.tree.selectedKey, "A:history");
    EXPECT_EQ(app.browser.history.keys, std::vector<std::string>{"A:history"});
    EXPECT_TRUE(app.browser.replyModified);
    EXPECT_TRUE(app.browser.commandFacts.editing);
}

// Back where the user was: the BBS opened again and the packet selected, not unpacked; a BBS
// that is gone leaves the root.
TEST(ReopenLastPlace, OpensTheBbsAndSelectsThePacketWithoutUnpackingIt) {
    NavApp app;
    auto spec = SamplePacket();
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1", 100);
    app.AddPacket(spec, "MYBBS.TU1", 10);
    StartBrowser(app.ctx);
    // The saved key names an area inside a packet. It is cut back to the packet, MYBBS.TU1, whose
    // row is selected in the list of the BBS; the packet itself stays closed.
    ReopenLastPlace(app.ctx, "MYBBS.TU1:1");
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS");
    // Needed before the next line, which reads the key through the selected row.
    ASSERT_TRUE(app.browser.list.HasSelection());
    EXPECT_EQ(app.browser.list.Selected()->key, "MYBBS.TU1");
    EXPECT_FALSE(app.browser.PacketOpen());

    // An address book key has no packet in it, so here the node itself is opened.
    ReopenLastPlace(app.ctx, "MYBBS:history");
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS:history");

    // Starts again from the root, so that the last check can't pass on a selection left by the
    // calls above.
    StartBrowser(app.ctx);
    ReopenLastPlace(app.ctx, "GONE.MO1:1");
    EXPECT_EQ(app.browser.tree.selectedKey, "MyComputer");
}

// A BBS with two packets that both hold area 12, both opened, so the tree holds two area
// nodes titled "Fido Chat".
struct TwoPacketsApp : NavApp {
    // The order counts: the BBS is opened before its packets, and MYBBS.TU1 last, which leaves the
    // open-packet marker on it while the nodes of MYBBS.MO1 stay in the tree.
    TwoPacketsApp() {
        auto spec = SamplePacket();
        Register(spec);
        AddPacket(spec, "MYBBS.MO1", 100);
        AddPacket(spec, "MYBBS.TU1", 10);
        StartBrowser(ctx);
        OpenNode(ctx, "MYBBS");
        OpenNode(ctx, "MYBBS.MO1");
        OpenNode(ctx, "MYBBS.TU1");
    }
    // Sets the selection by key, as a click on the row would; the row has to be in the list shown
    // at that moment.
    void Select(const std::string& key) { browser.list.selected = RowIndex(key); }
};

TEST(OpenListItem, AreaRowOpensTheAreaOfTheMarkersPacket) {
    TwoPacketsApp app;
    // Confirms that the other packet's node for the same area is there to be confused with. A
    // search by title alone could end up at it.
    ASSERT_NE(app.browser.tree.Find("MYBBS.MO1:12"), nullptr);
    ASSERT_EQ(app.browser.openPacketMarker, "MYBBS.TU1");
    // The row's key carries the area number but no packet. Together with the marker MYBBS.TU1 it
    // leads to MYBBS.TU1:12.
    app.Select("AREA:12");
    OpenListItem(app.ctx);
    EXPECT_EQ(app.browser.tree.selectedKey, "MYBBS.TU1:12");
    EXPECT_TRUE(app.browser.tree.Find("MYBBS.TU1:12")->expanded);
    EXPECT_EQ(app.browser.contentsCaption, "Message listing for 'Fido Chat'");
}

TEST(OpenListItem, OpensTheNodeTheRowStandsFor) {
    struct Case {
        std::string node;  // opened first
        std::string row;   // key of the row selected
        std::string opened;
    };
    for (const Case& c :
         {Case{"MyComputer", "MYBBS", "MYBBS"}, Case{"MYBBS", "MYBBS.MO1", "MYBBS.MO1"},
          Case{"MYBBS.TU1", "MYBBS.TU1:Personal", "MYBBS.TU1:Personal"},
          Case{"MYBBS.TU1", "MYBBS.TU1:Files", "MYBBS.TU1:Files"}}) {
        SCOPED_TRACE(c.row);
        TwoPacketsApp app;
        // Opening the node fills the list, so it has to come before the row is looked up.
        OpenNode(app.ctx, c.node);
        app.Select(c.row);
        // Stops the case if the row is not listed; the open would otherwise run without the
        // selection it is meant to test.
        ASSERT_GE(app.browser.list.selected, 0);
        OpenListItem(app.ctx);
        EXPECT_EQ(app.browser.tree.selectedKey, c.opened);
        EXPECT_EQ(app.browser.history.keys.back(), c.opened);
    }
}

TEST(OpenListItem, MessageOutboxAndAddressRowsDoNothing) {
    // These row kinds stand for no node in the tree, so opening one must neither move the
    // selection nor add to the history.
    for (RowKind kind : {RowKind::UnreadMessage, RowKind::ReadMessage, RowKind::RepliedMessage,
                         RowKind::ForwardedMessage, RowKind::Outbox, RowKind::AddressBook}) {
        HistoryApp app;
        OpenNode(app.ctx, "A:history");
        // Texts and keys that would match nodes if the row were taken for another kind.
        app.browser.list.AddRow(Row{"B:history", "B", {}, kind, 4});
        app.browser.list.selected = 0;
        OpenListItem(app.ctx);
        EXPECT_EQ(app.browser.tree.selectedKey, "A:history");
        // The single entry is the address book opened at the start of the pass.
        EXPECT_EQ(app.browser.history.keys.size(), 1u);
    }
}

TEST(OpenListItem, EmptyListDoesNothing) {
    HistoryApp app;
    OpenNode(app.ctx, "A:history");
    // The address book lists no rows, so the call runs with nothing to select and has to return
    // without touching the tree or the history.
    OpenListItem(app.ctx);
    EXPECT_EQ(app.browser.tree.selectedKey, "A:history");
    EXPECT_EQ(app.browser.history.keys.size(), 1u);
}

}  // namespace
}  // namespace vm::testing
