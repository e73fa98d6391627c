#include "formats/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vm {
namespace {

// "café über ╔═╗" and "Жук" as each page writes them.
TEST(CodePage, DecodesAndEncodesEachPage) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string utf8;
    };
    const std::string cafe = "caf\xC3\xA9 \xC3\xBC" "ber";
    const std::string box = "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97";
    const std::string zhuk = "\xD0\x96\xD1\x83\xD0\xBA";
    const Case cases[] = {
        {"CP437", "caf\x82 \x81" "ber \xC9\xCD\xBB", cafe + " " + box},
        {"CP850", "caf\x82 \x81" "ber \xC9\xCD\xBB", cafe + " " + box},
        {"CP866", "\x86\xE3\xAA \xC9\xCD\xBB", zhuk + " " + box},
        {"LATIN-1", "caf\xE9 \xFC" "ber", cafe},
        {"UTF-8", cafe + " " + zhuk, cafe + " " + zhuk},
        {"CP1252", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(DecodeText(c.bytes, c.codePage), c.utf8);
        EXPECT_EQ(EncodeText(c.utf8, c.codePage), c.bytes);
    }
    EXPECT_EQ(DecodeText("caf\x82"), "caf\xC3\xA9");  // CP437 unless told otherwise
}

// A byte the page leaves undefined, or that is no UTF-8, comes back as itself.
TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const char* page : KnownCodePages()) {
        SCOPED_TRACE(page);
        const std::string decoded = DecodeText(all, page);
        EXPECT_EQ(EncodeText(decoded, page), all);
    }
    // The five letters of CP437 that Windows-1252 lacks show as stand-ins, not as "?".
    const std::string decoded = DecodeText("\x81\x8D\x8F\x90\x9D", "CP1252");
    EXPECT_EQ(decoded.find('?'), std::string::npos);
    EXPECT_EQ(decoded, "\xEE\x82\x81\xEE\x82\x8D\xEE\x82\x8F\xEE\x82\x90\xEE\x82\x9D");
    EXPECT_EQ(Transcode("\x81\x8D\x8F\x90\x9D", "CP1252", "CP437"), "\x81\x8D\x8F\x90\x9D");
}

TEST(CodePage, WhatAPageCannotHoldBecomesTheClosestLetterAndIsReported) {
    std::string unwritable;
    // "Žluť € ü": CP437 has ü but neither Ž, ť nor €.
    EXPECT_EQ(EncodeText("\xC5\xBDlu\xC5\xA5 \xE2\x82\xAC \xC3\xBC \xE2\x82\xAC", "CP437",
                         &unwritable),
              "Zlut ? \x81 ?");
    EXPECT_EQ(unwritable, "\xC5\xBD\xC5\xA5\xE2\x82\xAC");
    // Typographic quotes and dashes become their plain signs; malformed UTF-8 is "?".
    EXPECT_EQ(EncodeText("\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x94 a\x80", "CP866"),
              "\"hi\" - a?");
    EXPECT_THROW(DecodeText("x", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
}

TEST(CodePage, MessagesNameTheirPageInAChrsOrCharsetLine) {
    struct Case {
        std::vector<std::string> lines;
        const char* page;
    };
    const Case cases[] = {
        {{"\x01" "CHRS: CP866 2", "text"}, "CP866"},
        {{"\x01" "CHARSET: LATIN-1", "text"}, "LATIN-1"},
        {{"\x01" "CHRS: IBMPC 2"}, "CP437"},
        {{"\x01" "CHRS: +7_FIDO 2"}, "CP866"},
        {{"\x01" "chrs: utf-8 4"}, "UTF-8"},
        {{"\x01" "CHRS: KLINGON 2"}, "CP850"},       // unknown: the BBS's page
        {{"CHRS: CP866 2 (said in the text)"}, "CP850"},  // no control line
        {{"no page named"}, "CP850"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        EXPECT_STREQ(MessageCodePage(c.lines, CanonicalCodePage("CP850")), c.page);
    }
    EXPECT_EQ(ChrsLine(CanonicalCodePage("cp437")), "\x01" "CHRS: CP437 2");
    EXPECT_EQ(ChrsLine(CanonicalCodePage("utf8")), "\x01" "CHRS: UTF-8 4");
}

}  // namespace
}  // namespace vm
