/*
 * Checks the INI reader and writer against real files in a temporary folder, then the helpers that
 * turn value text into numbers and back. Put lays down exact bytes, IniFile reads or edits them,
 * and Slurp fetches the result for a byte-by-byte comparison, line ends included. Edits go through
 * Set followed by Save, or through Write for a single key, and both Save and Write report success.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fakes.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

struct IniFileTest : ::testing::Test {
    testing::TempFolder temp;
    // Must stay below temp, since members initialise in declaration order and this one calls
    // temp.Path(). Nothing is created here, so a test starts without a file.
    fs::path file = temp.Path() / "Velmorinth.ini";
};

TEST_F(IniFileTest, ReadsWithDefaultAndLengthLimit) {
    EXPECT_EQ(IniFile(file).Read("Velmorinth", "DefDest", "All", 19), "All");  // no file

    // DefDest stands in three places, and only the one under [velmorinth] may answer for
    // Velmorinth: section and key match regardless of case, and blanks around the value are
    // dropped.
    Put(file,
        "; comment\r\nDefDest=before any section\r\n"
        "[Other]\r\nDefDest=Other section\r\n"
        "[velmorinth]\r\n  defdest =  Joe Bloggs  \r\nLong=abcdefghij\r\nEmpty=\r\n"
        "[Velmorinth]\r\nLater=second section of the same name\n");
    IniFile ini(file);
    EXPECT_EQ(ini.Read("Velmorinth", "DefDest", "All", 19), "Joe Bloggs");
    EXPECT_EQ(ini.Read("VELMORINTH", "Long", "", 4), "abcd");
    EXPECT_EQ(ini.Read("Velmorinth", "Empty", "default", 9), "");  // present but empty
    EXPECT_EQ(ini.Read("Velmorinth", "Missing", "default", 9), "default");
    EXPECT_EQ(ini.Read("Nowhere", "DefDest", "default", 9), "default");
    EXPECT_EQ(ini.Read("Other", "DefDest", "", 99), "Other section");
    EXPECT_FALSE(ini.Find("Velmorinth", "Missing", 9));
}

TEST_F(IniFileTest, WritesInPlaceKeepingEveryOtherLine) {
    const std::string before =
        "; kept as it is\r\n"
        "[Velmorinth]\r\n"
        "Foreign=left alone\r\n"
        "winx= 10\r\n"
        "\r\n"
        "[Other]\r\n"
        "WinX=not ours\n";
    Put(file, before);
    IniFile ini(file);
    // Matches the stored winx regardless of case and swaps only what follows the equals sign, so
    // "winx= 10" becomes "winx=-60".
    ini.Set("Velmorinth", "WinX", "-60");
    ini.Set("Velmorinth", "NewKey", " 1");
    // CR and LF each turn into one blank, giving two; written raw, they would split the value over
    // two lines.
    ini.Set("Velmorinth", "Broken", "two\r\nlines");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Slurp(file),
              "; kept as it is\r\n"
              "[Velmorinth]\r\n"
              "Foreign=left alone\r\n"
              "winx=-60\r\n"
              "NewKey= 1\r\n"
              "Broken=two  lines\r\n"
              "\r\n"
              "[Other]\r\n"
              "WinX=not ours\r\n");
    EXPECT_EQ(IniFile(file).Read("Velmorinth", "WinX", "", 9), "-60");
    EXPECT_EQ(IniFile(file).Read("Velmorinth", "Broken", "", 99), "two  lines");
}

TEST_F(IniFileTest, CreatesTheFileAndTheSection) {
    ASSERT_TRUE(IniFile(file).Write("Velmorinth", "SaveSettings", " 0"));
    EXPECT_EQ(Slurp(file), "[Velmorinth]\r\nSaveSettings= 0\r\n");

    // The last line has no line end, so one must be added before the new header, or it would run
    // on from A=1.
    Put(file, "[Other]\r\nA=1");
    ASSERT_TRUE(IniFile(file).Write("Velmorinth", "B", "2"));
    EXPECT_EQ(Slurp(file), "[Other]\r\nA=1\r\n[Velmorinth]\r\nB=2\r\n");
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    // A folder in the file's place cannot be replaced: the write fails and leaves it whole.
    fs::create_directory(file);
    Put(file / "inside", "kept");
    EXPECT_FALSE(IniFile(file).Write("Velmorinth", "WinX", " 2"));
    EXPECT_EQ(Slurp(file / "inside"), "kept");
    // The one entry is the folder itself; a leftover temporary beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, LinkedFileIsReplacedAtItsTarget) {
    const fs::path elsewhere = temp.Path() / "dotfiles" / "velmorinth.ini";
    fs::create_directory(elsewhere.parent_path());
    Put(elsewhere, "[Velmorinth]\r\nWinX= 1\r\n");
    fs::create_symlink(elsewhere, file);
    ASSERT_TRUE(IniFile(file).Write("Velmorinth", "WinX", " 2"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(Slurp(elsewhere), "[Velmorinth]\r\nWinX= 2\r\n");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(elsewhere.parent_path()), fs::directory_iterator()),
        1);
}

TEST(IniNumbers, ReadLeniently) {
    struct Case {
        const char* text;
        double value;
    };
    // Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2
    // and "1e3" gives 1, exponents not being read. Text with no leading number gives 0.
    const Case cases[] = {
        {" 9.75", 9.75}, {"-60", -60}, {"+7", 7},  {"12abc", 12}, {".5", 0.5},
        {"1.2.3", 1.2},  {"", 0},      {"abc", 0}, {"- 5", 0},    {"  3255", 3255},
        {"1e3", 1},      {"-", 0},     {"7 8", 7},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << c.text;
}

TEST(IniNumbers, RoundHalvesToEven) {
    struct Case {
        double value;
        int rounded;
    };
    // The second argument comes back when the value does not fit 16 bits, as for 40000; 32767.4
    // still fits because it rounds to 32767.
    const Case cases[] = {{2.5, 2},  {3.5, 4},         {-2.5, -2},       {-3.5, -4},  {0.49, 0},
                          {0.51, 1}, {32767.4, 32767}, {-32768, -32768}, {40000, -1}, {-32769, -1}};
    for (const Case& c : cases) EXPECT_EQ(RoundToInt16(c.value, -1), c.rounded) << c.value;
    EXPECT_EQ(RoundToInt(57600.5, 0, 100000, -1), 57600);
}

TEST(IniNumbers, WrittenWithABlankOrAMinus) {
    struct Case {
        double value;
        const char* text;
    };
    // A blank stands where a minus would. At most four decimals are kept, and -0.00001 rounds to
    // zero and loses its sign.
    const Case cases[] = {{0, " 0"},        {120, " 120"}, {-60, "-60"},    {9.75, " 9.75"},
                          {8.25, " 8.25"},  {10, " 10"},   {3255, " 3255"}, {1.23456, " 1.2346"},
                          {-0.00001, " 0"}, {-2.5, "-2.5"}};
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vm
