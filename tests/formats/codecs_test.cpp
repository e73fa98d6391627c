/*
 * Checks the small conversions between packet bytes and program values: little-endian numbers,
 * fixed-width text fields, blanks, area numbers, packet names and digit grouping. The tests share
 * no state and can run in any order. Most walk a table of inputs and expected results, and the
 * number tests also write values out and compare or read back the bytes.
 */
#include "formats/codecs.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/blue_wave.h"

namespace vm {
namespace {

// Takes ints so that 0x00 and values above 0x7F can be listed plainly; a string literal would end
// at its first NUL when turned into a std::string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(Codecs, ReadWordCountsEveryByteValue) {
    struct Case {
        std::string bytes;
        unsigned value;
    };
    // The low byte comes first: 0x41, 0x20 is 65 + 32 * 256 = 8257.
    const Case cases[] = {
        {Bytes({0x41, 0x20}), 8257},  // a blank is a byte like any other
        {Bytes({0x20, 0x20}), 8224}, {Bytes({0x00, 0x00}), 0},     {Bytes({0xFF, 0x00}), 255},
        {Bytes({0x00, 0x01}), 256},  {Bytes({0xFF, 0xFF}), 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadWord(c.bytes), c.value) << c.value;
        EXPECT_EQ(WriteWord(c.value), c.bytes) << c.value;
    }
}

// A set top bit turns the whole result into 0 rather than being masked off: four 0xFF bytes give
// 0, not 2147483647. ReadSignedLong reads the same bytes as two's complement.
TEST(Codecs, ReadLongTakesTheTopBitAsZero) {
    EXPECT_EQ(ReadLong(Bytes({0x00, 0x00, 0x00, 0x80})), 0);
    EXPECT_EQ(ReadLong(Bytes({0xFF, 0xFF, 0xFF, 0xFF})), 0);
    EXPECT_EQ(ReadLong(Bytes({0xFF, 0xFF, 0xFF, 0x7F})), 2147483647);
    EXPECT_EQ(ReadLong(Bytes({0x01, 0x02, 0x03, 0x04})), 0x04030201);
    EXPECT_EQ(ReadSignedLong(Bytes({0xFF, 0xFF, 0xFF, 0xFF})), -1);
}

TEST(Codecs, WriteLongIsLowByteFirstAndReadsBack) {
    EXPECT_EQ(WriteLong(0x04030201), Bytes({0x01, 0x02, 0x03, 0x04}));
    for (std::int64_t v : {0LL, 1LL, 104400LL, 2147483647LL}) {
        ASSERT_EQ(WriteLong(v).size(), 4u);
        EXPECT_EQ(ReadLong(WriteLong(v)), v);
    }
    // Negative values need the signed reader, since ReadLong would give 0 here.
    EXPECT_EQ(ReadSignedLong(WriteLong(-1234567)), -1234567);
}

TEST(Codecs, TextFieldsEndAtTheFirstNul) {
    // The explicit length 9 keeps the NUL and "Smith" in the input.
    EXPECT_EQ(FieldText(std::string("Joe\0Smith", 9)), "Joe");
    EXPECT_EQ(FieldText("NoNulHere"), "NoNulHere");
    EXPECT_EQ(PadField("abc", 6), std::string("abc\0\0\0", 6));
    EXPECT_EQ(PadField("abcdefgh", 6), "abcdef");
    EXPECT_EQ(PadField("ab", 4, ' '), "ab  ");
}

TEST(Codecs, BlanksTrimmedFromEitherEnd) {
    struct Case {
        const char* text;
        const char* trailing;
        const char* leading;
        const char* both;
    };
    // Only the space counts as a blank; tabs and inner spaces stay.
    const Case cases[] = {
        {"  a b  ", "  a b", "a b  ", "a b"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimTrailingBlanks(c.text), c.trailing);
        EXPECT_EQ(TrimLeadingBlanks(c.text), c.leading);
        EXPECT_EQ(TrimBlanks(c.text), c.both);
    }
}

TEST(Codecs, AreaNumbersCompareByValue) {
    struct Case {
        std::string field;
        long value;
    };
    // Blanks are skipped even between digits, so " 1 2  " is 12, while another character ends the
    // number. A field without digits is 0.
    const Case cases[] = {
        {std::string("012\0\0\0", 6), 12},
        {"  7   ", 7},
        {" 1 2  ", 12},
        {"12a3  ", 12},
        {"ABC   ", 0},
        {std::string(6, '\0'), 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AreaNumberValue(c.field), c.value) << c.field;
}

// A weekday gives ten slots counted from Monday, plus the digit: "tu3" is 1 * 10 + 3 = 13, and a
// non-digit as in "WEx" counts as 0. Other extensions start at 70 plus their number, so "123" is
// 193.
TEST(Codecs, PacketSlotByWeekdayAndDigit) {
    struct Case {
        const char* name;
        int slot;
    };
    // "TH" is shorter than three characters: the whole name is the extension.
    const Case cases[] = {
        {"ABC.tu3", 13}, {"ABC.SU0", 60}, {"ABC.MO0", 0},   {"ABC.ZIP", 70}, {"ABC.001", 71},
        {"ABC.fr9", 49}, {"ABC.WEx", 20}, {"ABC.123", 193}, {"TH", 30},      {"7", 77},
    };
    for (const Case& c : cases) EXPECT_EQ(PacketSlot(c.name), c.slot) << c.name;
}

// Each grouping byte is a group size counted from the right, and the last one repeats: "\3\2"
// splits 123456789 into 789, then 56, 34 and 12.
TEST(Codecs, DigitsGroupAsTheLocaleSays) {
    struct Case {
        std::uintmax_t value;
        const char* separator;
        const char* grouping;
        const char* text;
    } cases[] = {
        {1234567, ",", "\3", "1,234,567"},  // English
        {1234567, ".", "\3", "1.234.567"},  // German
        {1234567, "\xE2\x80\xAF", "\3",
         "1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567"},                                   // French
        {123456789, ",", "\3\2", "12,34,56,789"},  // Indian
        {999, ",", "\3", "999"},
        {0, ",", "\3", "0"},
        {1234567, "", "\3", "1234567"},  // the C locale groups nothing
        {1234567, ",", "", "1234567"},
        {1234567, ",", "\3\x7F", "1234,567"},  // CHAR_MAX: no further grouping
    };
    for (const Case& c : cases) EXPECT_EQ(GroupDigits(c.value, c.separator, c.grouping), c.text);
}

}  // namespace
}  // namespace vm
