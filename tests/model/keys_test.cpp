// Node keys: each kind's text read back; rows: what they stand for.
#include "model/keys.h"

#include <gtest/gtest.h>

#include "model/browser.h"

namespace vm {
namespace {

// Checks two ways of getting from stored data back to its meaning. The first test builds key
// texts, lets NodeKey::Parse split them, and compares kind, BBS id, packet file and area with a
// table. The second gives a Row a typed reference and reads it through MessageOf and WaitingOf,
// where a row with the other reference, or none, must yield nothing.
TEST(NodeKeyTest, EachKindParsesToItsBbsPacketAndArea) {
    struct Case {
        std::string key;
        NodeKind kind;
        const char* bbsId;
        const char* packetFile;
        const char* area;
    };
    // A part that a kind does not have must come back empty. Letter case is kept, as "mybbs.mo1"
    // shows, and the area stays text, so "012" keeps its leading zero.
    const Case cases[] = {
        {kRootKey, NodeKind::Computer, "", "", ""},
        {"MYBBS", NodeKind::Bbs, "MYBBS", "", ""},
        {OutboxNodeKey("MYBBS"), NodeKind::Outbox, "MYBBS", "", ""},
        {AddressBookNodeKey("MYBBS"), NodeKind::AddressBook, "MYBBS", "", ""},
        {AreaConfigNodeKey("MYBBS"), NodeKind::AreaConfig, "MYBBS", "", ""},
        {"mybbs.mo1", NodeKind::Packet, "mybbs", "mybbs.mo1", ""},
        {AreaNodeKey("MYBBS.SU1", "012"), NodeKind::Area, "MYBBS", "MYBBS.SU1", "012"},
        {PersonalNodeKey("MYBBS.SU1"), NodeKind::Personal, "MYBBS", "MYBBS.SU1", ""},
        {NewFilesNodeKey("MYBBS.SU1"), NodeKind::NewFiles, "MYBBS", "MYBBS.SU1", ""},
        {SearchResultsNodeKey("MYBBS.SU1"), NodeKind::SearchResults, "MYBBS", "MYBBS.SU1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const NodeKey k = NodeKey::Parse(c.key);
        EXPECT_EQ(k.kind, c.kind);
        EXPECT_EQ(k.bbsId, c.bbsId);
        EXPECT_EQ(k.packetFile, c.packetFile);
        EXPECT_EQ(k.area, c.area);
    }
    EXPECT_EQ(AreaNodeKey("MYBBS.SU1", "12"), "MYBBS.SU1:12");
    EXPECT_EQ(OutboxNodeKey("MYBBS"), "MYBBS:outbox");
    // The id ends at the first dot, not the last, and a name without a dot is the id as a whole.
    EXPECT_EQ(BbsIdOfFileName("MYBBS.new.bak"), "MYBBS");
    EXPECT_EQ(BbsIdOfFileName("MYBBS"), "MYBBS");
}

// A row stands for its message or waiting message by a typed reference, whatever the BBS's
// date text holds; the other rows stand for nothing but their key.
TEST(RowRefTest, ARowGivesBackWhatItStandsFor) {
    Row message;
    MessageRef ref;
    ref.area = 12;
    ref.position = 3;
    ref.date = "1&2=3*4^5_6 \xC2\xA3$";
    message.ref = ref;
    ASSERT_TRUE(MessageOf(message));
    EXPECT_EQ(MessageOf(message)->date, ref.date);
    EXPECT_EQ(MessageOf(message)->area, 12);
    EXPECT_FALSE(WaitingOf(message));

    Row waiting;
    waiting.ref = OutboxRef{1, 42, 105, 2, 104400, " 1", "odd^name=.msg"};
    ASSERT_TRUE(WaitingOf(waiting));
    EXPECT_EQ(WaitingOf(waiting)->fileName, "odd^name=.msg");
    EXPECT_FALSE(MessageOf(waiting));

    Row area;
    // The key text names an area, but ref was not set, so neither reader may derive anything from
    // the key.
    area.key = "AREA:12";
    EXPECT_FALSE(MessageOf(area));
    EXPECT_FALSE(WaitingOf(area));
}

}  // namespace
}  // namespace vm
