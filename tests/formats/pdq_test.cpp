/*
 * Checks the bytes of an area-change file and that the readers undo the writers. One serialized
 * file with two records serves the whole round trip: it is compared by offset, parsed whole and in
 * parts, then rebuilt through the stream writers. The last comparison ties both ways of writing
 * together.
 */
#include "formats/pdq.h"

#include <gtest/gtest.h>

#include <sstream>

#include "formats/codecs.h"

namespace vm {
namespace {

// The flag is ORed in, so 3 gives 3 | 4 = 7, and 0x0C, which already holds 4, stays as it is.
TEST(Pdq, FlagsAddTheAreaChangesFlag) {
    EXPECT_EQ(PdqFlags(3u), 7u);
    EXPECT_EQ(PdqFlags(0u), 4u);
    EXPECT_EQ(PdqFlags(std::nullopt), 4u);
    // Already set: no carry into the graphics flag.
    EXPECT_EQ(PdqFlags(4u), 4u);
    EXPECT_EQ(PdqFlags(0x0C), 0x0Cu);
}

TEST(Pdq, FileIsByteExactAndReadsBack) {
    std::string file = SerializePdqFile(7, {"FIDOTEST", std::string(25, 'T')});
    // 676 zero bytes and the flag word end at 678, and two 21-byte tags end at 720.
    ASSERT_EQ(file.size(), kPdqHeaderSize + 2 * kPdqRecordSize);
    EXPECT_EQ(file.substr(0, 676), std::string(676, '\0'));
    EXPECT_EQ(ReadWord(file.substr(676, 2)), 7u);
    EXPECT_EQ(file.substr(678, 21), PadField("FIDOTEST", 21));
    EXPECT_EQ(file.substr(699), std::string(21, 'T'));  // a longer tag is cut

    EXPECT_EQ(ReadPdqFlags(file), 7u);
    EXPECT_EQ(ReadPdqFlags("short"), 0u);
    auto records = ReadPdqRecords(file + "PARTIAL");  // a cut-off record is no record
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], PadField("FIDOTEST", 21));
    EXPECT_TRUE(ReadPdqRecords("short").empty());

    PdqHeader header = ParsePdqHeader(file);
    EXPECT_EQ(header.flags, 7u);
    EXPECT_EQ(header.password, std::string(21, '\0'));
    EXPECT_EQ(SerializePdqHeader(header), file.substr(0, kPdqHeaderSize));
    EXPECT_EQ(ParsePdqRecord(file.substr(678)).echoTag, PadField("FIDOTEST", 21));

    std::ostringstream out;
    WritePdqHeader(out, header);
    WritePdqRecord(out, "FIDOTEST");
    WritePdqRecord(out, std::string(25, 'T'));
    EXPECT_EQ(out.str(), file);
}

}  // namespace
}  // namespace vm
