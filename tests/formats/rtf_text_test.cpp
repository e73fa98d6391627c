/*
 * Checks RTF escaping: braces and backslashes get a backslash, high bytes become \'xx with
 * lower-case hex digits, and control bytes do so only on request.
 */
#include "formats/rtf_text.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(RtfText, EscapesBracesBackslashesAndHighBytes) {
    EXPECT_EQ(EscapeRtf("a{b}c\\d"), "a\\{b\\}c\\\\d");
    EXPECT_EQ(EscapeRtf("caf\xe9 \x8d"), "caf\\'e9 \\'8d");
    EXPECT_EQ(EscapeRtf("plain"), "plain");
}

TEST(RtfText, ControlBytesEscapedOnlyWhenAsked) {
    EXPECT_EQ(EscapeRtf("a\tb\r\n"), "a\tb\r\n");
    EXPECT_EQ(EscapeRtf("a\tb\r\n\xe9{", true), "a\\'09b\\'0d\\'0a\\'e9\\{");
}

}  // namespace
}  // namespace vm
