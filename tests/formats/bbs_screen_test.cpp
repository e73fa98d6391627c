// The BBS screen against the cells a terminal shows for the same bytes: each code family,
// cursor moves, erase, wrap, and art shaped as BBSes send it.
#include "formats/bbs_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vm {
namespace {

// Feeds all the bytes in one call, so no test here splits a sequence between two calls.
BbsScreen Drawn(std::string_view bytes, ColourCodes codes = {}) {
    BbsScreen screen(codes);
    screen.Feed(bytes);
    return screen;
}

// The cell at row r, column c; a cell never written is a default blank.
ScreenCell At(const BbsScreen& s, std::size_t r, std::size_t c) {
    // Rows can be fewer or shorter than a test asks for. The row is checked first because the
    // second test indexes with it.
    if (r >= s.Rows().size() || c >= s.Rows()[r].size()) return {};
    return s.Rows()[r][c];
}

// Colours count in ANSI order, 1 red and 4 blue, with 8 added for the bright ones. `ch` passes
// through unsigned char so that a CP437 byte such as \xdb becomes 219 and not a negative number.
ScreenCell Cell(char ch, std::uint32_t fg, std::uint32_t bg = 0, bool bold = false,
                bool blink = false) {
    ScreenCell cell;
    cell.ch = static_cast<unsigned char>(ch);
    cell.fg = fg;
    cell.bg = bg;
    cell.bold = bold;
    cell.blink = blink;
    return cell;
}

// One input and the single cell looked at afterwards. `row` and `column` count from zero while the
// sequences count from one: ESC[3;5H lands on row 2, column 4.
struct CellCase {
    const char* name;
    std::string bytes;
    std::size_t row, column;
    ScreenCell cell;
};

TEST(BbsScreen, EachSequenceDrawsTheCellATerminalShows) {
    // Codes with DOS colour numbers must come out in ANSI order: the Avatar and @X attribute 1F is
    // bright white on DOS blue 1, so foreground 15 and background 4, and |12 is DOS light red, so
    // 9. Some literals are split because a hex escape takes in every hex digit after it: "\x1b"
    // followed by 7AB in one literal would be a single number.
    const CellCase cases[] = {
        // ANSI colours and attributes.
        {"bold red", "\x1b[1;31mA", 0, 0, Cell('A', 1, 0, true)},
        {"reset", "\x1b[1;31mA\x1b[0mB", 0, 1, Cell('B', 7)},
        {"background", "\x1b[44;33mA", 0, 0, Cell('A', 3, 4)},
        {"bright forms", "\x1b[93;104mA", 0, 0, Cell('A', 11, 12)},
        {"256 colours", "\x1b[38;5;208mA", 0, 0, Cell('A', 208)},
        {"RGB", "\x1b[48;2;1;2;3mA", 0, 0, Cell('A', 7, kRgbColour | 0x010203)},
        {"blink", "\x1b[5mA", 0, 0, Cell('A', 7, 0, false, true)},
        {"default colours", "\x1b[31;42m\x1b[39;49mA", 0, 0, Cell('A', 7)},
        // Cursor moves.
        {"CUP", "\x1b[3;5HX", 2, 4, Cell('X', 7)},
        {"CUP home", "abc\x1b[HX", 0, 0, Cell('X', 7)},
        {"CUB", "AB\x1b[2DC", 0, 0, Cell('C', 7)},
        {"CUF", "\x1b[10CX", 0, 10, Cell('X', 7)},
        {"CUU CUD", "\r\n\r\n\x1b[2AX\x1b[1BY", 1, 1, Cell('Y', 7)},
        {"CHA", "\x1b[20GX", 0, 19, Cell('X', 7)},
        {"save restore", "\x1b[sAB\x1b[uC", 0, 0, Cell('C', 7)},
        {"ESC 7 8",
         "\x1b"
         "7AB\x1b"
         "8C",
         0, 0, Cell('C', 7)},
        {"past the right margin", "\x1b[500CX", 0, 79, Cell('X', 7)},
        {"a wider screen asked for", "\x1b[1;120HX", 0, 119, Cell('X', 7)},
        {"wide, then wrapping at its width", "\x1b[1;100H\r" + std::string(100, 'x') + "y", 1, 0,
         Cell('y', 7)},
        // Line ends, tabs, wrap.
        {"tab", "A\tB", 0, 8, Cell('B', 7)},
        {"CR LF", "A\r\nB", 1, 0, Cell('B', 7)},
        {"lone LF", "A\nB", 1, 0, Cell('B', 7)},
        {"wrap", std::string(80, 'x') + "y", 1, 0, Cell('y', 7)},
        {"80 columns then CR LF", std::string(80, 'x') + "\r\ny", 1, 0, Cell('y', 7)},
        // Skipped without a trace.
        {"music", "\x1b[MT120 O3 C D E\x0eZ", 0, 0, Cell('Z', 7)},
        {"unknown", "\x1b[5n\x1b[?25lA", 0, 0, Cell('A', 7)},
        // Avatar level 0.
        {"avatar attribute",
         "\x16\x01\x1f"
         "A",
         0, 0, Cell('A', 15, 4)},
        {"avatar repeat", "\x19-\x05X", 0, 5, Cell('X', 7)},
        {"avatar clear",
         "AB\x0c"
         "C",
         0, 0, Cell('C', 7)},
        {"avatar position", "\x16\x08\x03\x0aX", 2, 9, Cell('X', 7)},
        // PCBoard/Wildcat.
        {"@X", "@X1FA@X07B", 0, 0, Cell('A', 15, 4)},
        {"@X back", "@X1FA@X07B", 0, 1, Cell('B', 7)},
        {"@X blink", "@X8CA@X07", 0, 0, Cell('A', 9, 0, false, true)},
        // Synchronet Ctrl-A.
        {"ctrl-A high red", "\x01h\x01rA\x01nB", 0, 0, Cell('A', 9)},
        {"ctrl-A normal", "\x01h\x01rA\x01nB", 0, 1, Cell('B', 7)},
        {"ctrl-A background",
         "\x01"
         "4\x01wA\x01n",
         0, 0, Cell('A', 7, 4)},
        // Renegade/Mystic pipe codes (DOS colour numbers).
        {"pipe light red", "|12A|07B", 0, 0, Cell('A', 9)},
        {"pipe back", "|12A|07B", 0, 1, Cell('B', 7)},
        {"pipe background", "|17A|07", 0, 0, Cell('A', 7, 4)},
        // WWIV heart codes.
        {"heart 1",
         "\x03"
         "1A\x03"
         "0B",
         0, 0, Cell('A', 14)},
        {"heart 0",
         "\x03"
         "1A\x03"
         "0B",
         0, 1, Cell('B', 7)},
    };
    for (const CellCase& c : cases) {
        const BbsScreen s = Drawn(c.bytes);
        EXPECT_EQ(At(s, c.row, c.column), c.cell) << c.name;
    }
}

TEST(BbsScreen, EraseTakesTheBackgroundAndClearingStartsAfresh) {
    // The cursor stands at column 6 after the F and goes back three, so the erase starts at column
    // 3 and takes DEF. PlainText leaves out the blanks at the end of a row.
    const BbsScreen line = Drawn("ABCDEF\x1b[3D\x1b[K");
    EXPECT_EQ(line.PlainText(), "ABC\n");
    // The erase starts on the B and runs to column 79, past anything written, and each blank takes
    // the blue background in force.
    const BbsScreen coloured = Drawn("AB\x1b[44m\x1b[1D\x1b[K");
    EXPECT_EQ(At(coloured, 0, 1), Cell(' ', 7, 4));
    EXPECT_EQ(At(coloured, 0, 79), Cell(' ', 7, 4));
    // Clearing must also send the cursor home, or "new" would stand on the second row behind an
    // empty one.
    EXPECT_EQ(Drawn("old\r\ntext\x1b[2Jnew").PlainText(), "new\n");
    // Erasing from row 1, column 0 empties the last two rows, and empty rows at the end give no
    // line in the text.
    EXPECT_EQ(Drawn("one\r\ntwo\r\nthree\x1b[2;1H\x1b[J").PlainText(), "one\n");
    // Erasing up to the cursor takes everything here, and a screen of blanks gives an empty text
    // without even a line end.
    EXPECT_EQ(Drawn("one\r\ntwo\x1b[1J").PlainText(), "");
}

TEST(BbsScreen, OnlyTextsThatClearlyUseAFamilyAreDrawn) {
    struct Case {
        const char* text;
        bool ansi, pipe, pcboard, synchronet, wwiv;
    };
    // A lone |05 in a price or @X12 in an address must not turn its family on, while two codes do.
    // For ANSI one escape sequence is enough.
    for (const Case c : {Case{"plain text, price |05 each", false, false, false, false, false},
                         Case{"|05red|07grey", false, true, false, false, false},
                         Case{"mail me @X12 today", false, false, false, false, false},
                         Case{"@X0Fwhite@X07", false, false, true, false, false},
                         Case{"\x1b[0mreset", true, false, false, false, false},
                         Case{"\x01rred\x01n", false, false, false, true, false},
                         Case{"\x03"
                              "1one\x03"
                              "0",
                              false, false, false, false, true}}) {
        const ColourCodes used = UsedColourCodes(c.text);
        EXPECT_EQ(used.ansi, c.ansi) << c.text;
        EXPECT_EQ(used.pipe, c.pipe) << c.text;
        EXPECT_EQ(used.pcboard, c.pcboard) << c.text;
        EXPECT_EQ(used.synchronet, c.synchronet) << c.text;
        EXPECT_EQ(used.wwiv, c.wwiv) << c.text;
    }
    EXPECT_FALSE(HoldsColourCodes("Hello,\r\nno colours here.\r\n"));
    // A family switched off is shown as the characters it is.
    ColourCodes noPipes;
    // With the family off, the three characters of the code take cells like any others.
    noPipes.pipe = false;
    EXPECT_EQ(Drawn("|05x", noPipes).PlainText(), "|05x\n");
}

TEST(BbsScreen, HostileTextsCostABoundedScreenAndTime) {
    const auto start = std::chrono::steady_clock::now();
    // A row far past the limit is pulled back to the last one allowed, so the screen has exactly
    // kMaxRows rows.
    EXPECT_EQ(Drawn("\x1b[99999;99999HX").Rows().size(), std::size_t(BbsScreen::kMaxRows));
    EXPECT_LE(Drawn(std::string(1 << 20, '\n') + "X").Rows().size(),
              std::size_t(BbsScreen::kMaxRows));
    std::string erasing;
    // Each round is 14 bytes yet asks for everything from the top to a cursor far down to be
    // erased, so work in proportion to the screen would be repeated 200000 times.
    for (int i = 0; i < 200000; ++i) erasing += "\x1b[999B\x1b[1J\x1b[2K";
    Drawn(erasing);
    std::string looping;
    // Each round goes home, writes X and repeats # 255 times, which wraps over three full rows and
    // 16 cells of a fourth. The X must survive, as the repeats start at column 1.
    for (int i = 0; i < 100000; ++i) looping += "\x1b[HX\x19#\xff";
    EXPECT_EQ(At(Drawn(looping), 0, 0).ch, 'X');
    EXPECT_EQ(Drawn("A\x1a"
                    "B")
                  .PlainText(),
              "A\n");  // SAUCE and what follows it
    // A parameter of 100 digits fits no integer type; it must neither upset the parser nor leave
    // digits on the screen.
    EXPECT_EQ(Drawn("\x1b[" + std::string(100, '1') + "mX").PlainText(), "X\n");
    const auto took = std::chrono::steady_clock::now() - start;
    // The cast drops fractions, so the test fails from five full seconds on, for all the inputs
    // above together.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 5);
}

// A 79-column box with shading blocks, in CP437, as a bulletin draws it.
TEST(BbsScreen, ABoxWithShadingComesOutCellForCell) {
    const std::string top = "\x1b[1;36m\xc9" + std::string(77, '\xcd') + "\xbb\r\n";
    // The parts add up to the width of the top: 1 border, 4 shades, 9 for " Welcome ", 64 spaces
    // and 1 border make 79. The W is therefore at column 6 and the right border at 78.
    const std::string middle = "\xba\x1b[0;34;46m\xb0\xb1\xb2\xdb\x1b[1;37;44m Welcome " +
                               std::string(64, ' ') + "\x1b[1;36;40m\xba\r\n";
    const std::string bottom = "\xc8" + std::string(77, '\xcd') + "\xbc\x1b[0m\r\n";
    const BbsScreen s = Drawn(top + middle + bottom);
    // The last CR LF moves the cursor to a fourth row, which must not exist until something is
    // written there.
    ASSERT_EQ(s.Rows().size(), 3u);
    // ANSI bold stays a flag beside colour 6; it is not turned into the bright colour 14.
    EXPECT_EQ(At(s, 0, 0), Cell('\xc9', 6, 0, true));
    EXPECT_EQ(At(s, 0, 78), Cell('\xbb', 6, 0, true));
    EXPECT_EQ(At(s, 1, 1), Cell('\xb0', 4, 6));
    EXPECT_EQ(At(s, 1, 4), Cell('\xdb', 4, 6));
    EXPECT_EQ(At(s, 1, 6), Cell('W', 7, 4, true));
    EXPECT_EQ(At(s, 1, 78), Cell('\xba', 6, 0, true));
    // The bottom line sets no colour of its own before its bars, so this also checks that bold
    // cyan carries over the line end.
    EXPECT_EQ(At(s, 2, 40), Cell('\xcd', 6, 0, true));
    // The text keeps the CP437 bytes as they are, without conversion to UTF-8.
    EXPECT_EQ(s.PlainText().substr(0, 2), "\xc9\xcd");
}

// A logo drawn by cursor moves, as art editors save it: each letter placed with CUP and CUF,
// not in reading order, against the grid a terminal ends up with.
TEST(BbsScreen, ALogoDrawnByCursorMovesEndsUpAsTheGrid) {
    std::string logo = "\x1b[2J";
    const char* grid[] = {"#   # #####", "#   #   #  ", " # #    #  ", "  #     #  "};
    // Bottom row first, columns right to left within pieces, cursor saved and restored.
    for (int r = 3; r >= 0; --r) {
        for (int c = 10; c >= 0; --c) {
            if (grid[r][c] == ' ') continue;
            // The save comes before the move right and the colour. For r = 0 and c = 0 the cursor
            // goes to row 4, column 0, then 20 to the right, and a bold block in colour 1 is drawn
            // there.
            logo += "\x1b[" + std::to_string(r + 5) + ";1H\x1b[s";
            logo += "\x1b[" + std::to_string(c + 20) + "C";
            logo += "\x1b[1;3" + std::to_string(1 + r % 6) + "m\xdb\x1b[u";
        }
    }
    while (logo.size() < 3000) logo += "\x1b[1;1H\x1b[0m";
    // The padding only goes home and resets the colours, so it must leave the drawn cells alone.
    const BbsScreen s = Drawn(logo);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 11; ++c) {
            const ScreenCell cell = At(s, std::size_t(r + 4), std::size_t(c + 20));
            if (grid[r][c] == ' ') {
                // Only the character is compared, since nothing was drawn here; the gaps left by
                // jumping about must read as blanks.
                EXPECT_EQ(cell.ch, ' ') << r << "," << c;
            } else {
                EXPECT_EQ(cell, Cell('\xdb', std::uint32_t(1 + r % 6), 0, true)) << r << "," << c;
            }
        }
}

// A file list with a colour per column in pipe codes, as Mystic sends NEWFILES.
TEST(BbsScreen, AFileListKeepsTheColourOfEachColumn) {
    const std::string list =
        "|11ARTPACK1.ZIP |14  1,204k |07Art pack of the month\r\n"
        "|11TOOLS.ARJ    |14    312k |07Tools for the sysop\r\n";
    const BbsScreen s = Drawn(list);
    // The pipe codes take up no cells, so the columns line up by the visible characters alone.
    EXPECT_EQ(
        s.PlainText(),
        "ARTPACK1.ZIP   1,204k Art pack of the month\nTOOLS.ARJ        312k Tools for the sysop\n");
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(At(s, r, 0).fg, 14u) << r;   // light cyan
        // The first column is 13 cells wide and the second 9, so they start at 0, 13 and 22. In
        // the second row column 15 is still a space, which must carry the colour too.
        EXPECT_EQ(At(s, r, 15).fg, 11u) << r;  // yellow
        EXPECT_EQ(At(s, r, 22).fg, 7u) << r;
    }
}

}  // namespace
}  // namespace vm
