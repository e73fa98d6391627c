/*
 * Checks that list layouts and view choices survive a trip through the ini file. The first test
 * covers the text form of one layout, the second the file, where reading, writing and a direct
 * change of one key follow each other and each check depends on the writes before it.
 */
#include "settings/remembered.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/ini_file.h"
#include "support/fakes.h"

namespace vm {
namespace {

TEST(ListLayout, ReadsWhatItWritesAndRefusesWhatItNeverWrote) {
    ListLayout layout;
    layout.widths = {60, 200, 180, 300, 120};
    layout.order = {0, 4, 1, 2, 3};
    layout.sortColumn = 4;
    layout.ascending = false;
    // Widths, column order, then sort column and direction, parted by semicolons; descending is
    // written as 0, hence the closing 4,0.
    EXPECT_EQ(FormatListLayout(layout), "60,200,180,300,120;0,4,1,2,3;4,0");
    EXPECT_EQ(ParseListLayout(FormatListLayout(layout)), layout);
    // The order has to name each column once: with two columns 0,0 repeats one and 0,2 goes past
    // the end. Unequal counts, text for a number and a missing direction are refused as well.
    for (const char* bad : {"", "60,200;0,1", "60,200;0,0;-1,1", "60,200;0,2;-1,1", "60,200;0;-1,1",
                            "60,x;0,1;-1,1", "60,200;0,1;-1", ";;"})
        EXPECT_FALSE(ParseListLayout(bad)) << bad;
    // A sort column past the columns is no sort.
    EXPECT_EQ(ParseListLayout("60,200;1,0;7,1")->sortColumn, -1);
}

TEST(ListLayout, KeptInSectionsOfTheirOwnBesideTheSettings) {
    testing::TempFolder temp;
    const auto file = temp.Path() / "Velmorinth.ini";
    std::ofstream(file, std::ios::binary) << "[Velmorinth]\r\nDefDest=All\r\n";
    ListLayout area;
    area.widths = {50, 100};
    area.order = {1, 0};
    const std::vector<std::string> kinds = {"AreaMessages", "Outbox"};
    EXPECT_TRUE(ReadRemembered(file, kinds).showBbsColours);  // on until the user turns it off
    ASSERT_TRUE(WriteRemembered(file, {{{"AreaMessages", area}}, "DEMO.MO1:1", false, {}}));
    EXPECT_FALSE(ReadRemembered(file, kinds).showBbsColours);
    // Each family of colour codes on but where the user switched it off.
    EXPECT_TRUE(ReadRemembered(file, kinds).colourFamilies.pipe);
    // Changes one key behind the writer's back; the other families must keep their default.
    ASSERT_TRUE(IniFile(file).Write(kViewSection, "Pipe", "0"));
    const Remembered read = ReadRemembered(file, kinds);
    const ColourCodes& families = read.colourFamilies;
    EXPECT_FALSE(families.pipe);
    EXPECT_TRUE(families.ansi && families.avatar && families.pcboard && families.synchronet &&
                families.wwiv);
    // Two kinds were asked for, but Outbox was never written and so gets no entry.
    ASSERT_EQ(read.layouts.size(), 1u);
    EXPECT_EQ(read.layouts.at("AreaMessages"), area);
    EXPECT_EQ(read.lastNode, "DEMO.MO1:1");
    // Read in binary so that the CRLFs of the settings section are compared as stored.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[Velmorinth]\r\nDefDest=All\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[List Layouts]"), std::string::npos) << text;
}

}  // namespace
}  // namespace vm
