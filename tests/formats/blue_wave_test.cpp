/*
 * Builds a small packet in memory and reads it back through the Blue Wave parsers, from the INF
 * header and area records to the MIX index, the FTI message headers and the message text. TwoAreas
 * supplies the packet, and its odd values (fields filled to the last byte, a zero-padded area
 * number, a personal count that is too high) are what the tests check. Each test that needs a
 * packet builds its own, so no state passes between them. Several inputs are cut short or given
 * extra bytes to pin down how partial records are treated.
 */
#include "formats/blue_wave.h"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/codecs.h"
#include "support/packet_builder.h"

namespace vm {
namespace {

using testing::BuilderArea;
using testing::BuilderMessage;
using testing::PacketSpec;

// Sets only the three names; date, address and text keep the builder's defaults unless the caller
// fills them in.
BuilderMessage Message(std::string from, std::string to, std::string subject) {
    BuilderMessage m;
    m.from = std::move(from);
    m.to = std::move(to);
    m.subject = std::move(subject);
    return m;
}

// The number is passed as text so that leading zeros, as in "012", reach the packet unchanged.
BuilderArea Area(std::string number, std::string echoTag, std::string title, unsigned flags,
                 std::vector<BuilderMessage> messages) {
    BuilderArea a;
    a.number = std::move(number);
    a.echoTag = std::move(echoTag);
    a.title = std::move(title);
    a.flags = flags;
    a.messages = std::move(messages);
    return a;
}

// One message in the first area and two in the second, so the packet has two area records, two
// index records and three message headers. Tests rely on these counts and on the exact strings, so
// a change here must be followed there.
PacketSpec TwoAreas() {
    PacketSpec spec;
    spec.id = "MYBBS";
    spec.bbsName = "The Velmorinth Test Board";
    spec.sysop = "Sam Sysop";
    spec.login = std::string(43, 'L');  // fills the field: no NUL of its own
    spec.alias = "Johnny";
    spec.zone = 2;
    spec.net = 332;
    spec.node = 100;
    spec.point = 7;
    spec.userFlags = 3;
    // Fills the 36-character sender field completely, leaving no room for a NUL.
    BuilderMessage long36 = Message(std::string(36, 'F'), "Johnny", "Hello");
    long36.date = "01 Jan 26  08:00:00";
    long36.zone = 1;
    long36.net = 2;
    long36.node = 3;
    long36.text = "Hi\r\n";
    BuilderArea netmail = Area("1", "NETMAIL", "Private netmail", 0x11, {long36});
    netmail.personalOverride = 9;  // more than the area holds
    // The leading zero checks that areas are matched by value: this one must be found as 12.
    BuilderArea echo = Area("012", "FIDOTEST", "Echo tests", 1,
                            {Message("Ann", "All", "One"), Message("Bob", "All", "Two")});
    spec.areas = {netmail, echo};
    return spec;
}

TEST(BlueWave, InfHeaderFieldsAtTheirOffsets) {
    auto files = testing::BuildPacketFiles(TwoAreas());
    ASSERT_GE(files.inf.size(), kInfHeaderSize);
    InfHeader h = ParseInfHeader(files.inf);
    // Compared raw, because a name that fills the field has no padding to strip.
    EXPECT_EQ(h.loginName, std::string(43, 'L'));
    EXPECT_EQ(FieldText(h.aliasName), "Johnny");
    // The parsed field keeps its full width, padding included; only FieldText cuts it at the NUL.
    EXPECT_EQ(h.aliasName.size(), 43u);
    EXPECT_EQ(h.zone, 2u);
    EXPECT_EQ(h.net, 332u);
    EXPECT_EQ(h.node, 100u);
    EXPECT_EQ(h.point, 7u);
    EXPECT_EQ(FieldText(h.sysopName), "Sam Sysop");
    EXPECT_EQ(FieldText(h.bbsName), "The Velmorinth Test Board");
    EXPECT_EQ(h.userFlags, 3u);
}

TEST(BlueWave, AreaRecordsFollowTheHeaderAndAPartialOneIsNeverRead) {
    auto files = testing::BuildPacketFiles(TwoAreas());
    // The size must be exact here, or the 37 bytes added next would not begin on a record
    // boundary.
    ASSERT_EQ(files.inf.size(), kInfHeaderSize + 2 * kInfAreaRecordSize);
    std::string inf = files.inf + std::string(37, 'X');  // a cut-off third record

    EXPECT_EQ(InfAreaRecordCount(inf.size()), 2u);
    // Shorter than the header itself: the count must be 0, not a wrapped result of subtracting the
    // header size.
    EXPECT_EQ(InfAreaRecordCount(100), 0u);
    auto records = ReadInfAreaRecords(inf);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(AreaNumberValue(records[1].areaNumber), 12);
    EXPECT_EQ(FieldText(records[1].echoTag), "FIDOTEST");
    EXPECT_EQ(records[1].echoTag.size(), 21u);
    EXPECT_EQ(FieldText(records[1].title), "Echo tests");
    EXPECT_EQ(records[0].flags, 0x11u);
    EXPECT_EQ(records[1].flags, 1u);

    // The stream readers carry on from where the last one stopped, so the header has to be read
    // before the first area. The third area read meets only the 37 stray bytes and fails.
    std::istringstream in(inf);
    ASSERT_TRUE(ReadInfHeader(in));
    EXPECT_TRUE(ReadInfAreaRecord(in));
    EXPECT_TRUE(ReadInfAreaRecord(in));
    EXPECT_FALSE(ReadInfAreaRecord(in));
}

TEST(BlueWave, AreaTitleByNumberOrTheLastRecord) {
    const std::string inf = testing::BuildPacketFiles(TwoAreas()).inf;
    // Opens a new stream for each lookup, so every search starts at the header.
    const auto title = [&](const std::string& bytes, long area) {
        std::istringstream in(bytes);
        return FieldText(InfAreaTitle(in, area));
    };
    EXPECT_EQ(title(inf, 1), "Private netmail");
    EXPECT_EQ(title(inf, 12), "Echo tests");
    // No area has number 99, so the title of the last record is given.
    EXPECT_EQ(title(inf, 99), "Echo tests");
    // With no area record, or with a header one byte short, there is no last record to fall back
    // on and the title is empty.
    EXPECT_EQ(title(inf.substr(0, kInfHeaderSize), 1), "");
    EXPECT_EQ(title(inf.substr(0, kInfHeaderSize - 1), 1), "");
}

TEST(BlueWave, IndexAndHeaderRecordsLocateTheMessages) {
    auto files = testing::BuildPacketFiles(TwoAreas());
    // One index record per area and one header record per message: 1 + 2 = 3.
    ASSERT_EQ(files.mix.size(), 2 * kMixRecordSize);
    ASSERT_EQ(files.fti.size(), 3 * kFtiRecordSize);

    // Five trailing bytes are too few for a record, so the third read must fail.
    std::istringstream mix(files.mix + "short");
    auto first = ReadMixRecord(mix);
    auto second = ReadMixRecord(mix);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(ReadMixRecord(mix));
    EXPECT_EQ(AreaNumberValue(first->areaNumber), 1);
    EXPECT_EQ(first->total, 1u);
    EXPECT_EQ(first->personal, 9u);  // kept as stored
    // The stored 9 is limited to the area's total of 1.
    EXPECT_EQ(ClampedPersonal(*first), 1u);
    EXPECT_EQ(first->ftiOffset, 0);
    EXPECT_EQ(second->total, 2u);
    // The second area's headers start after the single message of the first, one record into the
    // file.
    EXPECT_EQ(second->ftiOffset, static_cast<std::int32_t>(kFtiRecordSize));

    std::istringstream fti(files.fti);
    auto message = ReadFtiRecord(fti);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->from, std::string(36, 'F'));  // 36 characters, no NUL
    EXPECT_EQ(FieldText(message->from), std::string(36, 'F'));
    EXPECT_EQ(FieldText(message->to), "Johnny");
    EXPECT_EQ(FieldText(message->subject), "Hello");
    EXPECT_EQ(FieldText(message->date), "01 Jan 26  08:00:00");
    EXPECT_EQ(message->number, 1u);
    EXPECT_EQ(message->zone, 1u);
    EXPECT_EQ(message->net, 2u);
    EXPECT_EQ(message->node, 3u);
    // Checked first because substr throws when the offset lies past the end of the data.
    ASSERT_LE(static_cast<std::size_t>(message->textOffset + message->textLength),
              files.dat.size());
    // The text must sit in the last four bytes of the range, which proves offset and length
    // together whatever precedes it.
    EXPECT_EQ(files.dat.substr(message->textOffset, message->textLength).find("Hi\r\n"),
              static_cast<std::size_t>(message->textLength) - 4);
}

TEST(BlueWave, BbsDisplayNameEndsAtThreeBlanksOrNul) {
    // PadField fills up with NULs, so here the NUL ends the name. The next two cases show that
    // three blanks end it while two remain part of it.
    EXPECT_EQ(BbsDisplayName(PadField("My BBS", 65)), "My BBS");
    EXPECT_EQ(BbsDisplayName(PadField("My BBS   Fido node", 65)), "My BBS");
    EXPECT_EQ(BbsDisplayName(PadField("Two  blanks", 65)), "Two  blanks");
    // A name filling all 65 characters has neither ending and is returned whole.
    EXPECT_EQ(BbsDisplayName(std::string(65, 'N')), std::string(65, 'N'));
}

}  // namespace
}  // namespace vm
