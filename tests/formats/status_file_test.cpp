#include "formats/status_file.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(StatusFile, FindsTheFirstLineOfTheAreaByNumericValue) {
    // The blank and the zero in " 012" do not matter to the numeric match, and this line comes
    // before 12=2222, so its codes are the answer.
    const std::string file = "3=11\r\n 012=0130\r\n12=2222\r\n";
    EXPECT_EQ(FindAreaMarks(file, 12), "0130");
    EXPECT_EQ(FindAreaMarks(file, 3), "11");
    EXPECT_EQ(FindAreaMarks(file, 4), std::nullopt);
    EXPECT_EQ(FindAreaMarks("", 0), std::nullopt);
    // An empty line or one without "=" belongs to no area, not to area 0.
    EXPECT_EQ(FindAreaMarks("\r\nnoise\r\n0=1\r\n", 0), "1");
    // Lone CR and LF end lines as CR LF does; the last line needs no end.
    EXPECT_EQ(FindAreaMarks("1=0\n2=1\r3=3", 3), "3");
}

TEST(StatusFile, MarksAndUnreadCounts) {
    // Position 5 holds a character that is no known code and position 6 lies past the text; both
    // read as unread.
    const std::optional<std::string> marks = "0123x";
    EXPECT_EQ(MarkAt(marks, 1), MarkCode::Unread);
    EXPECT_EQ(MarkAt(marks, 2), MarkCode::Read);
    EXPECT_EQ(MarkAt(marks, 3), MarkCode::Replied);
    EXPECT_EQ(MarkAt(marks, 4), MarkCode::Forwarded);
    EXPECT_EQ(MarkAt(marks, 5), MarkCode::Unread);
    EXPECT_EQ(MarkAt(marks, 6), MarkCode::Unread);
    EXPECT_EQ(MarkAt(std::nullopt, 1), MarkCode::Unread);
    EXPECT_EQ(UnreadCount(std::string("01302"), 5), 2);
    EXPECT_EQ(UnreadCount(std::nullopt, 7), 7);
    // Only the area's own messages count, each read as MarkAt reads it.
    EXPECT_EQ(UnreadCount(std::string("1111111"), 3), 0);
    EXPECT_EQ(UnreadCount(marks, 5), 2);
    EXPECT_EQ(UnreadCount(std::string("12"), 4), 2);
}

struct AreaRewrite {
    // The name becomes part of the test's name, so it must be unique in its table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string before;
    long area;
    std::string codes;
    std::string after;
};

class AreaRewriteTest : public ::testing::TestWithParam<AreaRewrite> {};

TEST_P(AreaRewriteTest, Rewrites) {
    const auto& c = GetParam();
    EXPECT_EQ(ReplaceAreaMarks(c.before, c.area, c.codes), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    StatusFile, AreaRewriteTest,
    ::testing::Values(
        AreaRewrite{"MissingFile", "", 12, "01000", "12=01000\r\n"},
        AreaRewrite{"AddedAtTheEnd", "3=1\r\n", 12, "01", "3=1\r\n12=01\r\n"},
        AreaRewrite{"TheAreasFirstLineReplacedItsRepetitionDroppedOthersKept",
                    " 12=1\r\n\r\n5=3\r\n012=22\r\n", 12, "0001", "12=0001\r\n\r\n5=3\r\n"},
        AreaRewrite{"LoneLineFeedsBecomeCrLf", "5=3\n12=1", 12, "2", "5=3\r\n12=2\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkRewrite {
    const char* name;
    std::string before;
    long area, position;
    MarkCode code;
    std::string after;
};

class MarkRewriteTest : public ::testing::TestWithParam<MarkRewrite> {};

TEST_P(MarkRewriteTest, Rewrites) {
    const auto& c = GetParam();
    EXPECT_EQ(SetMessageMark(c.before, c.area, c.position, c.code), c.after);
}

// Marking message 4 in "01" first fills position 3 with 0 and then sets the code: 01, 010, 0103.
// Unlike the replacement of a whole area above, the rewrite here drops empty lines.
INSTANTIATE_TEST_SUITE_P(StatusFile, MarkRewriteTest,
                         ::testing::Values(MarkRewrite{"ExtendedBeforeTheChange", "12=01\r\n", 12,
                                                       4, MarkCode::Forwarded, "12=0103\r\n"},
                                           MarkRewrite{"ReplacedInPlace", "12=0000\r\n", 12, 2,
                                                       MarkCode::Replied, "12=0200\r\n"},
                                           MarkRewrite{"NewAreaAtTheEndEmptyLinesDropped",
                                                       "3=1\r\n\r\n", 7, 3, MarkCode::Read,
                                                       "3=1\r\n7=001\r\n"},
                                           MarkRewrite{"UnreadWritesZero", "7=111\r\n", 7, 2,
                                                       MarkCode::Unread, "7=101\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MarksRewrite {
    const char* name;
    std::string before;
    std::vector<MessageMark> marks;
    std::string after;
};

class MarksRewriteTest : public ::testing::TestWithParam<MarksRewrite> {};

// One pass gives what the marks give set one after the other.
TEST_P(MarksRewriteTest, RewritesInOnePassAsOneByOne) {
    const auto& c = GetParam();
    EXPECT_EQ(SetMessageMarks(c.before, c.marks), c.after);
    // Each result feeds the next call, so later marks see the earlier ones, as the single pass
    // must.
    std::string stepwise = c.before;
    for (const auto& m : c.marks) stepwise = SetMessageMark(stepwise, m.area, m.position, m.code);
    EXPECT_EQ(stepwise, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    StatusFile, MarksRewriteTest,
    ::testing::Values(
        MarksRewrite{"SeveralAreasTheFirstLineOfAnAreaAndNewAreasInOrder",
                     "12=0\r\n\r\n3=111\rx\n12=9\n",
                     {{12, 3, MarkCode::Read},
                      {40, 2, MarkCode::Replied},
                      {3, 2, MarkCode::Unread},
                      {9, 1, MarkCode::Forwarded},
                      {40, 1, MarkCode::Read}},
                     "12=001\r\n3=101\r\nx\r\n40=12\r\n9=3\r\n"},
        MarksRewrite{"TheLastMarkOfAMessageWins",
                     "5=000\r\n",
                     {{5, 2, MarkCode::Read}, {5, 2, MarkCode::Replied}, {5, 0, MarkCode::Read}},
                     "5=020\r\n"},
        MarksRewrite{"PositionsPastOneIndexEntry",
                     "",
                     {{7, 70000, MarkCode::Read}},
                     "7=" + std::string(69999, '0') + "1\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vm
