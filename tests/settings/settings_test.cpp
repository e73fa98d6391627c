/*
 * Pins down how the settings file turns into a Settings and a WindowState and back into bytes. The
 * load tests put literal CRLF text into a temporary folder, or leave the file missing, and load it
 * against one fixed screen, so that sizes derived from the screen are known numbers. The write
 * tests send fixed sample values through WriteSettings and compare the raw bytes or load them
 * again. Both directions meet in the rewrite tests, where lines already in the file must keep
 * their places.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fakes.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps each CR LF as two bytes, so the comparisons see the real line ends. A file
// that cannot be opened gives an empty string, not an error.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and a load on the next line sees all the bytes.
void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A 1920 x 1080 screen at 96 dots per inch, and the size a maximised window gets on it.
const ScreenFacts kScreen{28800, 16200, 28800, 15600};

struct SettingsTest : ::testing::Test {
    // Must stay above file, which is built from this folder's path: members are initialised in the
    // order they are declared.
    testing::TempFolder temp;
    fs::path file = temp.Path() / "Velmorinth.ini";

    // Starts a fresh file on each call, so keys from an earlier call in the same test are gone.
    // The caller supplies the line ends and leaves out the section header.
    LoadedSettings LoadWith(const std::string& lines) {
        Put(file, "[Velmorinth]\r\n" + lines);
        return LoadSettings(file, kScreen);
    }
};

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    LoadedSettings loaded = LoadSettings(file, kScreen);
    const Settings& s = loaded.settings;
    const WindowState& w = loaded.window;
    // The field is 20 characters wide and filled with blanks: 3 for "All" and 17 blanks.
    EXPECT_EQ(s.DefDest, "All" + std::string(17, ' '));
    EXPECT_EQ(s.SortingColumn, 0);
    EXPECT_EQ(s.ReplyString, "At {D/T} {From} wrote to {To}:");
    EXPECT_EQ(s.DefaultSignature, "<none>");
    EXPECT_EQ(s.SaveSettings, 1);
    EXPECT_EQ(s.WinX, 0);
    EXPECT_EQ(s.WinY, 0);
    EXPECT_EQ(s.WinWidth, 28800);  // wider than 16 bits hold
    EXPECT_EQ(s.WinHeight, 16200);
    EXPECT_EQ(w.winState, 0);
    EXPECT_DOUBLE_EQ(w.winWidth, 28800);
    // With no splitter positions stored, both come from the window size: a quarter of the width,
    // 28800 / 4 = 7200, and two fifths of the height, 16200 * 0.4 = 6480.
    EXPECT_DOUBLE_EQ(w.treeWidth, 7200);
    EXPECT_DOUBLE_EQ(w.listHeight, 6480);
    // Tells a width worked out from the window from one read under HorRazio; the number alone
    // could not show the difference.
    EXPECT_FALSE(loaded.treeWidthGiven);
    EXPECT_TRUE(w.viewExtended);
    for (bool shown : w.toolbarGroups) EXPECT_TRUE(shown);
    for (const PaneFont* f : {&w.fontNav, &w.fontCon, &w.fontInf}) {
        EXPECT_EQ(f->name, "MS Sans Serif");
        EXPECT_DOUBLE_EQ(f->size, 8);
    }
    EXPECT_EQ(w.fontMsg.name, "Courier New");
    EXPECT_DOUBLE_EQ(w.fontMsg.size, 9);
}

// A settings file the user made read-only is read, kept for the run and never replaced.
TEST_F(SettingsTest, AReadOnlyFileIsReadAndNeverWrittenOver) {
    LoadedSettings loaded = LoadWith("SortingColumn=2\r\n");
    // Checked before the permissions change, so the flag seen afterwards can only come from the
    // missing write bits.
    EXPECT_FALSE(loaded.readOnly);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    loaded = LoadSettings(file, kScreen);
    EXPECT_TRUE(loaded.readOnly);
    EXPECT_EQ(loaded.settings.SortingColumn, 2);
    loaded.settings.SortingColumn = 3;
    EXPECT_FALSE(WriteSettings(file, loaded.settings, loaded.window));
    // Loads from disk again: the 3 set in memory must not have arrived there.
    EXPECT_EQ(LoadSettings(file, kScreen).settings.SortingColumn, 2);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Write access is given back at the end, because some platforms refuse to delete a read-only
    // file.
    fs::permissions(file, fs::perms::owner_all);
}

TEST_F(SettingsTest, MaximisedWindowKeepsItsNormalGeometry) {
    LoadedSettings loaded = LoadWith(
        "WinX= 120\r\nWinY=-60.4\r\nWinHeight= 6000\r\nWinWidth= 9000.5\r\nWinState= 2\r\n");
    // Settings holds the geometry as whole numbers while WindowState keeps the fraction, so -60.4
    // appears as -60 in one and unchanged in the other.
    EXPECT_EQ(loaded.settings.WinX, 120);
    EXPECT_EQ(loaded.settings.WinY, -60);
    EXPECT_DOUBLE_EQ(loaded.window.winY, -60.4);  // applied as read
    EXPECT_EQ(loaded.settings.WinHeight, 6000);
    EXPECT_EQ(loaded.settings.WinWidth, 9000);  // half to even
    EXPECT_EQ(loaded.window.winState, 2);
    // The splitters follow the maximised size, not the stored normal one.
    EXPECT_DOUBLE_EQ(loaded.window.treeWidth, 7200);
    // Two fifths of the maximised height, 15600 * 0.4 = 6240. The stored normal height of 6000
    // would have given 2400.
    EXPECT_DOUBLE_EQ(loaded.window.listHeight, 6240);

    // Without WinState the window is normal, so the list height now follows the stored 6000 (6000
    // * 0.4 = 2400), and HorRazio takes the place of the quarter-width rule.
    loaded = LoadWith("WinHeight= 6000\r\nWinWidth= 9000\r\nHorRazio= 3255\r\n");
    EXPECT_DOUBLE_EQ(loaded.window.treeWidth, 3255);
    EXPECT_TRUE(loaded.treeWidthGiven);
    EXPECT_DOUBLE_EQ(loaded.window.listHeight, 2400);
}

TEST_F(SettingsTest, ValuesAreCutAndReadAsTheKeysSay) {
    // One file gathers the odd forms: text that is too long, a fraction where a whole number
    // belongs, a number out of range, an empty size, and numbers with and without the leading
    // blank.
    LoadedSettings loaded = LoadWith("DefDest=" + std::string(25, 'D') + "\r\n" +
                                     "SortingColumn= 2.5\r\n"
                                     "ReplyString=On {D/T}{}{From} said:\r\n"
                                     "DefaultSignature=Home\r\n"
                                     "SaveSettings=70000\r\n"
                                     "ToolB_File=2\r\nToolB_View= 0\r\nToolB_BBS= 1\r\n"
                                     "Font_Msg=Lucida Console" +
                                     std::string(120, ' ') +
                                     "x\r\n"
                                     "Font_Nav=DejaVu Sans   \r\n"
                                     "Size_Msg= 9.75\r\nSize_Nav=\r\n");
    const Settings& s = loaded.settings;
    const WindowState& w = loaded.window;
    // Of the 25 letters 19 are kept, and a blank fills the twentieth place.
    EXPECT_EQ(s.DefDest, std::string(19, 'D') + ' ');
    EXPECT_EQ(s.SortingColumn, 2);
    EXPECT_EQ(s.ReplyString, "On {D/T}{}{From} said:");
    EXPECT_EQ(s.DefaultSignature, "Home");
    EXPECT_EQ(s.SaveSettings, 1);  // no 16-bit value: the default
    // This key is not in the file, so the group keeps its default of shown. The File group has 2,
    // which counts as off: a group is on at 1, not at just any nonzero value.
    EXPECT_TRUE(w.toolbarGroups[static_cast<int>(ToolbarGroup::Navigation)]);
    EXPECT_FALSE(w.toolbarGroups[static_cast<int>(ToolbarGroup::File)]);
    EXPECT_FALSE(w.toolbarGroups[static_cast<int>(ToolbarGroup::View)]);
    EXPECT_TRUE(w.toolbarGroups[static_cast<int>(ToolbarGroup::Bbs)]);
    // The name has 14 characters and 120 blanks follow, so the "x" is character 135 and falls to
    // the cut. Trimming before cutting would leave it in place.
    EXPECT_EQ(w.fontMsg.name, "Lucida Console");  // cut to 99, trailing blanks removed
    EXPECT_EQ(w.fontNav.name, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(w.fontMsg.size, 9.75);
    // A key that is present but empty reads as 0; the default of 8 is for a missing key.
    EXPECT_DOUBLE_EQ(w.fontNav.size, 0);

    // A column or window state outside the accepted range falls back to the default of 0 and is
    // not moved to the nearest valid value.
    EXPECT_EQ(LoadWith("SortingColumn= 9\r\n").settings.SortingColumn, 0);
    EXPECT_EQ(LoadWith("WinState= 5\r\n").window.winState, 0);
}

TEST_F(SettingsTest, OnlyExactlyOneSelectsTheExtendedView) {
    struct Case {
        const char* line;
        bool extended;
    };
    // The empty value matters here: it switches the view off, whereas a file without the key
    // leaves it on, as MissingFileGivesTheDefaults shows.
    const Case cases[] = {{"ViewExtend= 1\r\n", true}, {"ViewExtend=1\r\n", true},
                          {"ViewExtend=0\r\n", false}, {"ViewExtend=2\r\n", false},
                          {"ViewExtend=\r\n", false},  {"ViewExtend=-1\r\n", false}};
    for (const Case& c : cases)
        EXPECT_EQ(LoadWith(c.line).window.viewExtended, c.extended) << c.line;
}

// SaveSettings is left at its default, which must be on, or WriteSettings would write that one
// line alone. The values include a negative position and a width above 32767, to exercise the sign
// and the range.
Settings SampleSettings() {
    Settings s;
    s.DefDest = "Sam Sysop";
    s.SortingColumn = 3;
    s.ReplyString = "On {D/T}{}{From} wrote:";
    s.DefaultSignature = "Home";
    s.WinX = -60;
    s.WinY = 120;
    s.WinHeight = 9000;
    s.WinWidth = 40000;
    return s;
}

// Just one toolbar group is off, so a value written under the wrong group's key would show up. The
// Con and Inf fonts stay at their defaults.
WindowState SampleWindow() {
    WindowState w;
    w.winState = 2;
    w.treeWidth = 3255;
    w.listHeight = 2400.5;
    w.viewExtended = false;
    w.toolbarGroups[static_cast<int>(ToolbarGroup::Edit)] = false;
    w.fontNav = {"DejaVu Sans", 8.25};
    w.fontMsg = {"Courier New", 10};
    return w;
}

// Numbers keep a place for the sign: "WinX=-60" but "WinY= 120". ToolB_Big is the exception, with
// no blank before its 0. DefDest goes out at its full 20 characters, trailing blanks included.
TEST_F(SettingsTest, WritesEveryKeyInOrderAndInItsForm) {
    ASSERT_TRUE(WriteSettings(file, SampleSettings(), SampleWindow()));
    EXPECT_EQ(Slurp(file),
              "[Velmorinth]\r\n"
              "DefDest=Sam Sysop           \r\n"
              "SortingColumn= 3\r\n"
              "ReplyString=On {D/T}{}{From} wrote:\r\n"
              "DefaultSignature=Home\r\n"
              "SaveSettings= 1\r\n"
              "WinX=-60\r\n"
              "WinY= 120\r\n"
              "WinHeight= 9000\r\n"
              "WinWidth= 40000\r\n"
              "WinState= 2\r\n"
              "HorRazio= 3255\r\n"
              "VerRazio= 2400.5\r\n"
              "ViewExtend= 0\r\n"
              "ToolB_Big=0\r\n"
              "ToolB_Navigation= 1\r\n"
              "ToolB_File= 1\r\n"
              "ToolB_Messages= 1\r\n"
              "ToolB_Edit= 0\r\n"
              "ToolB_UserBook= 1\r\n"
              "ToolB_BBS= 1\r\n"
              "ToolB_View= 1\r\n"
              "Font_Nav=DejaVu Sans\r\n"
              "Size_Nav= 8.25\r\n"
              "Font_Con=MS Sans Serif\r\n"
              "Size_Con= 8\r\n"
              "Font_Inf=MS Sans Serif\r\n"
              "Size_Inf= 8\r\n"
              "Font_Msg=Courier New\r\n"
              "Size_Msg= 10\r\n");
}

TEST_F(SettingsTest, RoundTrip) {
    ASSERT_TRUE(WriteSettings(file, SampleSettings(), SampleWindow()));
    LoadedSettings loaded = LoadSettings(file, kScreen);
    const Settings& s = loaded.settings;
    const WindowState& w = loaded.window;
    // The one text that does not come back as it was set: 9 characters went in, and 11 blanks fill
    // the field.
    EXPECT_EQ(s.DefDest, "Sam Sysop           ");
    EXPECT_EQ(s.SortingColumn, 3);
    EXPECT_EQ(s.ReplyString, "On {D/T}{}{From} wrote:");
    EXPECT_EQ(s.DefaultSignature, "Home");
    EXPECT_EQ(s.SaveSettings, 1);
    EXPECT_EQ(s.WinX, -60);
    EXPECT_EQ(s.WinY, 120);
    EXPECT_EQ(s.WinHeight, 9000);
    EXPECT_EQ(s.WinWidth, 40000);
    EXPECT_EQ(w.winState, 2);
    EXPECT_DOUBLE_EQ(w.treeWidth, 3255);
    EXPECT_DOUBLE_EQ(w.listHeight, 2400.5);
    EXPECT_FALSE(w.viewExtended);
    EXPECT_EQ(w.toolbarGroups, SampleWindow().toolbarGroups);
    EXPECT_EQ(w.fontNav.name, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(w.fontNav.size, 8.25);
    EXPECT_DOUBLE_EQ(w.fontMsg.size, 10);
}

// A stray CR inside a value (what is left of a broken line end) reads as the blank it is
// written back as, so a second start reads what the first one did.
TEST_F(SettingsTest, AStrayCarriageReturnReadsAsABlank) {
    // The value is a blank, the CR, two blanks and the name. Once the CR counts as a blank, all
    // four are leading blanks and drop away, and 17 blanks fill the field after "Sam".
    Put(file, "[Velmorinth]\r\nDefDest= \r  Sam\r\n");
    const LoadedSettings first = LoadSettings(file, kScreen);
    EXPECT_EQ(first.settings.DefDest, "Sam                 ");
    ASSERT_TRUE(WriteSettings(file, first.settings, first.window));
    EXPECT_EQ(LoadSettings(file, kScreen).settings.DefDest, first.settings.DefDest);
}

// Known keys are replaced where they stand, even out of the usual order. A missing key goes in
// after its neighbour in the written order, so SortingColumn follows DefDest although Plugin and
// WinX come earlier.
TEST_F(SettingsTest, RewriteKeepsForeignLinesAndPlaces) {
    Put(file,
        "[Velmorinth]\r\n"
        "WinX= 1\r\n"
        "Plugin=someone else's\r\n"
        "DefDest=Old\r\n"
        "\r\n"
        "[Elsewhere]\r\n"
        "DefDest=not ours\r\n");
    ASSERT_TRUE(WriteSettings(file, SampleSettings(), SampleWindow()));
    const std::string text = Slurp(file);
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // "starts with" test.
    EXPECT_EQ(text.rfind("[Velmorinth]\r\nWinX=-60\r\nPlugin=someone else's\r\n"
                         "DefDest=Sam Sysop           \r\nSortingColumn= 3\r\n",
                         0),
              0u);
    // New keys must land inside their own section, ahead of the blank line that closes it; the
    // DefDest of the other section is left alone.
    EXPECT_NE(text.find("Size_Msg= 10\r\n\r\n[Elsewhere]\r\nDefDest=not ours\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("WinX= 1"), std::string::npos);
}

// With SaveSettings at 0 the other sample values must not reach the file. The three parts cover a
// line that is already right, one that has to change, and no file at all.
TEST_F(SettingsTest, SaveSettingsOffWritesOnlyThatLine) {
    const std::string before =
        "[Velmorinth]\r\nDefDest=Old\r\nSaveSettings= 0\r\nWinX= 5\r\nSize_Msg= 9.75\r\n";
    Put(file, before);
    Settings s = SampleSettings();
    s.SaveSettings = 0;
    ASSERT_TRUE(WriteSettings(file, s, SampleWindow()));
    EXPECT_EQ(Slurp(file), before);  // the line is already " 0": nothing else may change

    Put(file, "[Velmorinth]\r\nDefDest=Old\r\nSaveSettings= 1\r\nWinX= 5\r\n");
    ASSERT_TRUE(WriteSettings(file, s, SampleWindow()));
    EXPECT_EQ(Slurp(file), "[Velmorinth]\r\nDefDest=Old\r\nSaveSettings= 0\r\nWinX= 5\r\n");

    // With nothing to keep, the result is the section header and the single line, without any of
    // the other keys.
    fs::remove(file);
    ASSERT_TRUE(WriteSettings(file, s, SampleWindow()));
    EXPECT_EQ(Slurp(file), "[Velmorinth]\r\nSaveSettings= 0\r\n");
}

}  // namespace
}  // namespace vm
