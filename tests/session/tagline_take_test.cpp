/*
 * Checks how a tagline is found in a message and stored. TaglineOfLines is tried on bare lines
 * first; TakeTaglineFromMessage then runs on the selected row of an opened area, and
 * LoadTaglineArchive shows what it stored.
 */
#include "session/tagline_take.h"

#include <gtest/gtest.h>

#include "navigation/packets_fixture.h"
#include "personal/taglines.h"
#include "session/session.h"
#include "store/files.h"

namespace vm::testing {
namespace {

TEST(TakeTagline, TheLastTaglineLineOfAMessage) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::string> tagline;
    } cases[] = {
        {{"Hello", "... Old BBSes never die.  ", "--- Reader 1.0"}, "Old BBSes never die."},
        {{"Hi", " * Reader 2 * A tagline of QWK", " * Origin: A BBS (1:2/3)"},
         "Reader 2 * A tagline of QWK"},
        {{"Hi", "* Plain star tagline"}, "Plain star tagline"},
        {{"Hi", " * Origin: Only the origin (1:2/3)"}, std::nullopt},
        {{"No tagline here", "--- Reader"}, std::nullopt},
        {{"...", "   "}, std::nullopt},
        {{}, std::nullopt},
    };
    // The marker and the outer blanks are cut off, and an Origin line is passed over although it
    // starts with a star too: in the second case the line above it is taken.
    for (const Case& c : cases) EXPECT_EQ(TaglineOfLines(c.lines), c.tagline);
}

// The tagline of the message shown goes into the archive once, in UTF-8.
TEST(TakeTagline, TheMessagesTaglineJoinsTheArchiveOnce) {
    NavApp app;
    PacketSpec spec = SamplePacket();
    // Byte 82 is é in code page 437; the notice and the archive have to hold it as the UTF-8 pair
    // C3 A9.
    spec.areas[0].messages[0].text = "Hello\r\n... Caf\x82 au lait\r\n";
    app.Register(spec);
    app.AddPacket(spec, "MYBBS.MO1");
    StartBrowser(app.ctx);
    OpenNode(app.ctx, "MYBBS");
    OpenNode(app.ctx, "MYBBS.MO1");
    OpenNode(app.ctx, "MYBBS.MO1:" + spec.areas[0].number);
    app.browser.list.selected = 0;
    const Outcome added = TakeTaglineFromMessage(app.ctx);
    EXPECT_TRUE(added);
    EXPECT_EQ(added.notice, "Tagline added: Caf\xC3\xA9 au lait");
    const auto archive = LoadTaglineArchive(app.ctx);
    EXPECT_EQ(std::count(archive.begin(), archive.end(), "Caf\xC3\xA9 au lait"), 1);
    EXPECT_EQ(TakeTaglineFromMessage(app.ctx).notice,
              "The tagline archive holds it already: Caf\xC3\xA9 au lait");
    // The repeated take must not lengthen the archive.
    EXPECT_EQ(LoadTaglineArchive(app.ctx).size(), archive.size());

    app.browser.list.selected = 1;  // a message without one
    EXPECT_FALSE(TakeTaglineFromMessage(app.ctx));
}

}  // namespace
}  // namespace vm::testing
