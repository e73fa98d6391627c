#include "formats/code_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vm {
namespace {

TEST(CodePage, RoundTripsNonAsciiBytes) {
    struct Case {
        const char* codePage;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"WINDOWS-1252", "Caf\xE9 \x80 \xFC\xDF", "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC\xC3\x9F"},
        {"CP437", "Caf\x82 \x9A \xC9\xCD\xBB",
         "Caf\xC3\xA9 \xC3\x9C \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeText(c.bytes, c.codePage), c.utf8) << c.codePage;
        EXPECT_EQ(EncodeText(c.utf8, c.codePage), c.bytes) << c.codePage;
    }
    EXPECT_EQ(DecodeText("Caf\xE9"), "Caf\xC3\xA9");  // Windows-1252 unless told otherwise
}

TEST(CodePage, WhatCannotBeConvertedIsMarkedAndTheRestKept) {
    // The euro sign has no place in CP437; a lone continuation byte is no UTF-8.
    EXPECT_EQ(EncodeText("a\xE2\x82\xAC"
                         "b\x80"
                         "c",
                         "CP437"),
              "a?b?c");
    EXPECT_EQ(DecodeText("a\x81"
                         "b",
                         "WINDOWS-1252"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_THROW(DecodeText("x", "NO-SUCH-CODE-PAGE"), std::invalid_argument);
}

}  // namespace
}  // namespace vm
