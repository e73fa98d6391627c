// Row keys: the exact text of each key and parsing it back, also when the BBS's date text
// holds the separator characters.
#include "model/keys.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// Only the date varies. The other values all differ from one another, so two fields swapped in
// writing or parsing would show.
MessageKey SampleMessage(std::string date) {
    MessageKey k;
    k.senderNode = 42;
    k.senderNet = 105;
    k.senderZone = 1;
    k.date = std::move(date);
    k.area = "12";
    k.position = 3;
    k.textOffset = 1000;
    k.textLength = 57;
    return k;
}

TEST(NodeKeyTest, EachKindParsesToItsBbsPacketAndArea) {
    struct Case {
        std::string key;
        NodeKind kind;
        const char* bbsId;
        const char* packetFile;
        const char* area;
    };
    // The BBS id of a packet is its file name up to the dot, in the case it was written:
    // "mybbs.mo1" gives "mybbs". A name without a dot or colon is the BBS itself, and for the
    // nodes below a packet both the id and the packet file are filled in.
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
    // The cut is at the first dot, not the last, so a name with two extensions still gives the
    // bare id. A name without a dot comes back whole.
    EXPECT_EQ(BbsIdOfFileName("MYBBS.new.bak"), "MYBBS");
    EXPECT_EQ(BbsIdOfFileName("MYBBS"), "MYBBS");
}

TEST(MessageKeyTest, IsWrittenWithTheSeparatorsInOrder) {
    // The expected text is split after each separator because a hex escape takes in every hex
    // digit that follows: "\xA3" directly before "42" would be read as one oversized escape.
    EXPECT_EQ(FormatMessageKey("17", SampleMessage("22 Dec 26  10:00:00")),
              "17\xC2\xA3"
              "42$105\xC2\xA3"
              "1&22 Dec 26  10:00:00=12*3^1000_57");
}

TEST(MessageKeyTest, ParsesBackWhateverTheDateHolds) {
    // These dates imitate the key's own separators. With "99=1" the key holds
    // "1&99=1=12*3^1000_57", so the date has to run from the first "&" to the last "=", and the
    // fields behind it must be found from the end.
    for (const std::string date :
         {"22 Dec 26  10:00:00", "", "a=b*c^d_e", "1&2=3*4^5_6", "\xC2\xA3$&=*^_", "99=1"}) {
        const auto parsed = ParseMessageKey(FormatMessageKey("5", SampleMessage(date)));
        ASSERT_TRUE(parsed) << date;
        EXPECT_EQ(parsed->date, date);
        EXPECT_EQ(parsed->senderNode, 42);
        EXPECT_EQ(parsed->senderNet, 105);
        EXPECT_EQ(parsed->senderZone, 1);
        EXPECT_EQ(parsed->area, "12");
        EXPECT_EQ(parsed->position, 3);
        EXPECT_EQ(parsed->textOffset, 1000);
        EXPECT_EQ(parsed->textLength, 57);
    }
}

TEST(MessageKeyTest, IsWrittenIntoABufferWhateverItHeld) {
    const MessageKey k = SampleMessage("22 Dec 26  10:00:00");
    // The buffer starts longer than the key, so leftover characters would show in the first pass.
    // The second pass starts from the shorter key of the first and has to grow by the four extra
    // characters of its prefix.
    std::string buffer(200, 'x');
    for (const char* prefix : {"17", "123456"}) {
        FormatMessageKeyInto(buffer, prefix,
                             {k.senderNode, k.senderNet, k.senderZone, k.date, k.area, k.position,
                              k.textOffset, k.textLength});
        EXPECT_EQ(buffer, FormatMessageKey(prefix, k));
    }
}

TEST(OutboxKeyTest, IsWrittenWithTheSeparatorsInOrderAndParsesBack) {
    // The fields are point, node, net, zone, date, record number and file name. The record number
    // is text, and its leading space must survive both ways.
    OutboxKey k{1, 42, 105, 2, 104400, " 1", "00001.msg"};
    const std::string text = FormatOutboxKey("8", k);
    EXPECT_EQ(text,
              "8\xC3\xA9"
              "1\xC3\xAC"
              "42$105\xC2\xA3"
              "2&104400=outbox* 1^00001.msg");
    // The file name is the last field and runs to the end of the key, so a "^" or "=" inside it
    // must not be taken for a separator.
    k.fileName = "odd^name=.msg";
    const auto parsed = ParseOutboxKey(FormatOutboxKey("8", k));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->point, 1);
    EXPECT_EQ(parsed->node, 42);
    EXPECT_EQ(parsed->net, 105);
    EXPECT_EQ(parsed->zone, 2);
    EXPECT_EQ(parsed->date, 104400);
    EXPECT_EQ(parsed->recordNumber, " 1");
    EXPECT_EQ(parsed->fileName, "odd^name=.msg");
}

TEST(RowKeyTest, OtherKeysAreNotMessageOrOutboxKeys) {
    const std::string outbox = FormatOutboxKey("1", OutboxKey{0, 1, 2, 3, 4, " 1", "00001.msg"});
    const std::string message = FormatMessageKey("1", SampleMessage("d"));
    // The last entry is a message key cut by three characters, which removes "_57": a key without
    // its text length is refused rather than read in part.
    for (const std::string& key :
         {std::string(), std::string("AREA:12"), std::string("DEMO.MO1:Personal"), outbox,
          message.substr(0, message.size() - 3)})
        EXPECT_FALSE(ParseMessageKey(key)) << key;
    // The last entry stops before the "=", so the outbox marker, record number and file name are
    // gone and the address with the date is not enough.
    for (const std::string& key :
         {std::string(), std::string("area:FOO"), message, outbox.substr(0, outbox.find('='))})
        EXPECT_FALSE(ParseOutboxKey(key)) << key;
}

}  // namespace
}  // namespace vm
