/*
 * Contrasts the two ways an address is read: ParseFidoAddress takes what it can from any text and
 * leaves the rest 0, while IsValidFidoAddress refuses whatever is incomplete or out of range.
 * FitsUplRecord stands between them and checks the size of parsed parts.
 */
#include "formats/fido_address.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(ParseFidoAddress, ReadsEachPartLeniently) {
    struct Case {
        const char* text;
        std::int64_t zone, net, node, point;
    };
    // Blanks inside a number are skipped and a letter ends it, so "33 2" is 332 and "10x" is 10.
    // Without a colon, zone and net stay 0 though the node is read.
    const Case cases[] = {
        {"1:234/56", 1, 234, 56, 0},
        {"1:234/56.7", 1, 234, 56, 7},
        {" 2 : 33 2/10x.4", 2, 332, 10, 4},
        {"234/56", 0, 0, 56, 0},
        {"1:234", 1, 0, 0, 0},
        {"1:70000/5", 1, 70000, 5, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const FidoAddress a = ParseFidoAddress(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(a.zone, c.zone);
        EXPECT_EQ(a.net, c.net);
        EXPECT_EQ(a.node, c.node);
        EXPECT_EQ(a.point, c.point);
    }
    // With false as second argument, the same text yields only zeros.
    const FidoAddress off = ParseFidoAddress("1:234/56.7", false);
    EXPECT_EQ(off.zone + off.net + off.node + off.point, 0);
    // 65535 is the largest part that fits; 65536 and negative parts do not.
    EXPECT_TRUE(FitsUplRecord(ParseFidoAddress("65535:1/1.65535")));
    EXPECT_FALSE(FitsUplRecord(ParseFidoAddress("1:65536/1")));
    EXPECT_FALSE(FitsUplRecord(ParseFidoAddress("1:1/1.99999999999999")));
    EXPECT_FALSE(FitsUplRecord(ParseFidoAddress("-1:1/1")));
}

struct FidoAddressCase {
    const char* text;
    bool valid;
};

TEST(IsValidFidoAddress, NeedsZoneNetAndNodeAndLeavesThePointUnchecked) {
    // Net and node may reach 32767 here, less than the parser accepts. A point of 0 passes, but a
    // zero zone, net or node fails.
    const FidoAddressCase cases[] = {
        {"1:234/56", true},    {"1:234/56.7", true},  {" 2 : 250 / 1 ", true},
        {"1:234/56  ", true},  {"1:234/56.0", true},  {"0:234/56", false},
        {"1:0/56", false},     {"1:234", false},      {"1:234/0", false},
        {"1:234/0.7", false},  {"234/56", false},     {"", false},
        {"1:234/x56", false},  {"1:40000/56", false}, {"1/234:56", false},
        {"1.2:234/56", false}, {"1:234/32767", true}, {"1:234/32768", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidFidoAddress(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace vm
