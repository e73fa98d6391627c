/*
 * Draws the bytes of a BBS text into rows of coloured cells and reads those rows back as plain
 * characters. UsedColourCodes counts the codes in a text, and the families it reports, given to
 * the BbsScreen constructor, decide which codes Feed obeys. Feed walks the bytes once: a code
 * changes the pen, the cursor or the cells, and a character goes to Put, which stamps the pen into
 * the cell under the cursor. Pen, cursor, rows and erase budget stay in the object between calls
 * of Feed, but a code split over two calls is not joined. ScreenRgb, ForegroundOf and BackgroundOf
 * later turn a cell's colours into what is shown.
 */
#include "formats/bbs_screen.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vm {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCtrlA = 0x01;  // Synchronet
constexpr unsigned char kCtrlC = 0x03;  // WWIV
constexpr unsigned char kCtrlV = 0x16;  // Avatar
constexpr unsigned char kCtrlY = 0x19;  // Avatar repeat
constexpr unsigned char kSub = 0x1A;    // end of the text; a SAUCE record may follow
// Applied after each digit, so the next step reaches 99999 at most and a long run of digits cannot
// overflow an int.
constexpr int kMaxParam = 9999;
// Parameters past this count are read over but not stored, so a sequence of endless semicolons
// does not grow the vector.
constexpr std::size_t kMaxParams = 16;

// DOS colour numbers (blue is 1, red 4) in the ANSI order of the palette (red 1, blue 4).
constexpr std::array<std::uint32_t, 8> kDosToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// The DOS attribute of each WWIV heart code 0-9.
constexpr std::array<unsigned, 10> kWwivAttributes = {0x07, 0x0B, 0x0E, 0x05, 0x1F,
                                                      0x02, 0x8C, 0x09, 0x01, 0x03};

// The cast matters: a byte above 0x7F is negative where char is signed, and isxdigit is undefined
// for such a value.
bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
// The caller must have checked the character with IsHex. For example 'b' becomes 'B' - 'A' + 10 =
// 11.
unsigned HexValue(char c) {
    return std::isdigit(static_cast<unsigned char>(c))
               ? static_cast<unsigned>(c - '0')
               : static_cast<unsigned>(std::toupper(c) - 'A' + 10);
}

// Gives the number in ANSI order, so it goes into the pen without kDosToAnsi: 'B' is 4, blue in
// the palette. A character that names no colour gives -1.
int SynchronetColour(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'K':
            return 0;
        case 'R':
            return 1;
        case 'G':
            return 2;
        case 'Y':
            return 3;
        case 'B':
            return 4;
        case 'M':
            return 5;
        case 'C':
            return 6;
        case 'W':
            return 7;
        default:
            return -1;
    }
}

// The length test comes first because the later operands index up to i + 2. Values 0-15 set the
// foreground and 16-23 the background, so "|23" is a code and "|24" stays text.
bool PipeCodeAt(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && text[i] == '|' &&
           std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
           std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
           (text[i + 1] - '0') * 10 + (text[i + 2] - '0') <= 23;
}

// A code is four bytes, such as "@X1F". Both hex digits are checked here, which is what lets Feed
// call HexValue on them directly.
bool PcboardCodeAt(std::string_view text, std::size_t i) {
    return i + 3 < text.size() && text[i] == '@' && (text[i + 1] == 'X' || text[i + 1] == 'x') &&
           IsHex(text[i + 2]) && IsHex(text[i + 3]);
}

// This stricter test serves the counting in UsedColourCodes. Once the family is on, Feed takes
// Ctrl-A and whatever byte follows it as a pair.
bool SynchronetCodeAt(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size() || static_cast<unsigned char>(text[i]) != kCtrlA) return false;
    const char c = text[i + 1];
    return SynchronetColour(c) >= 0 || (c >= '0' && c <= '7') ||
           std::string_view("HhIiNnLl").find(c) != std::string_view::npos;
}

}  // namespace

// Looks at the same leading kMaxBytes that Feed draws, so codes beyond that bound cannot switch on
// a family for text that holds none of them.
ColourCodes UsedColourCodes(std::string_view text) {
    text = text.substr(0, std::min(text.size(), BbsScreen::kMaxBytes));
    ColourCodes used{false, false, false, false, false, false};
    int pipes = 0, pcboard = 0, synchronet = 0, wwiv = 0, avatar = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // One escape followed by a bracket is enough for ANSI. An escape followed by anything else
        // does not count, although Feed handles some of those once ANSI is on.
        if (c == kEsc && i + 1 < text.size() && text[i + 1] == '[')
            used.ansi = true;
        else if (c == '|' && PipeCodeAt(text, i))
            ++pipes;
        else if (c == '@' && PcboardCodeAt(text, i))
            ++pcboard;
        else if (c == kCtrlA && SynchronetCodeAt(text, i))
            ++synchronet;
        else if (c == kCtrlC && i + 1 < text.size() &&
                 std::isdigit(static_cast<unsigned char>(text[i + 1])))
            ++wwiv;
        else if (c == kCtrlV && i + 1 < text.size() && text[i + 1] >= 1 && text[i + 1] <= 8)
            ++avatar;
    }
    // One code may be a coincidence ("|05" in a table, an "@X12" in a list); two are a habit.
    used.pipe = pipes >= 2;
    used.pcboard = pcboard >= 2;
    used.synchronet = synchronet >= 2;
    used.wwiv = wwiv >= 2;
    // A single Ctrl-V command turns Avatar on, where the four families above need two codes.
    // Ctrl-Y repeats are not counted, so a text holding nothing but those leaves the family off.
    used.avatar = avatar >= 1;
    return used;
}

// Works on its own copy of used and can turn a family off but not on. A family added to
// ColourCodes needs a line here, or allowed would have no effect on it.
ColourCodes Allowed(ColourCodes used, const ColourCodes& allowed) {
    used.ansi = used.ansi && allowed.ansi;
    used.avatar = used.avatar && allowed.avatar;
    used.pcboard = used.pcboard && allowed.pcboard;
    used.synchronet = used.synchronet && allowed.synchronet;
    used.pipe = used.pipe && allowed.pipe;
    used.wwiv = used.wwiv && allowed.wwiv;
    return used;
}

bool HoldsColourCodes(std::string_view text) {
    return UsedColourCodes(text).Any();
}

// Takes nothing but the visible background from the pen: after a reverse on default colours that
// is 7, the pen's foreground. The other members keep their defaults, so an erase on a plain
// background compares equal to ScreenCell{}.
ScreenCell BbsScreen::Blank() const {
    ScreenCell cell;
    cell.bg = pen_.reverse ? pen_.fg : pen_.bg;
    return cell;
}

// Rows come into being when they are written or erased, not when the cursor passes over them. The
// resize may move the rows in memory, so take a reference into rows_ after this call, not before.
void BbsScreen::EnsureRow(int row) {
    if (static_cast<int>(rows_.size()) <= row) rows_.resize(static_cast<std::size_t>(row) + 1);
}

// The width grows and does not shrink again. Call it before MoveTo, which clamps to the current
// width; rows already drawn keep their length.
void BbsScreen::Widen(int column) {
    columns_ = std::max(columns_, std::min(column, kMaxColumns));
}

// Row and column count from 0. Targets outside the screen stop at its edge: on 80 columns
// MoveTo(-3, 200) lands on row 0, column 79. Any move also cancels a wrap still due.
void BbsScreen::MoveTo(int row, int column) {
    row_ = std::clamp(row, 0, kMaxRows - 1);
    column_ = std::clamp(column, 0, columns_ - 1);
    pendingWrap_ = false;
}

void BbsScreen::NewLine() {
    // Past the last row the text goes on over it: the screen never grows beyond its bound.
    MoveTo(row_ + 1, 0);
}

// The wrap waits for the next character. A line of exactly 80 characters followed by CR and LF
// therefore takes one row: CR drops the pending wrap and LF moves down once, with no empty row
// between.
void BbsScreen::Put(unsigned char ch) {
    if (pendingWrap_) NewLine();
    EnsureRow(row_);
    auto& row = rows_[static_cast<std::size_t>(row_)];
    // Columns the cursor jumped over are filled with default blanks, so a row has no gaps.
    if (static_cast<int>(row.size()) <= column_) row.resize(static_cast<std::size_t>(column_) + 1);
    ScreenCell cell = pen_;
    cell.ch = ch;
    row[static_cast<std::size_t>(column_)] = cell;
    if (column_ == columns_ - 1)
        pendingWrap_ = true;
    else
        ++column_;
}

// Mode 0 erases from the cursor to the end, mode 1 from the start through the cursor, any other
// mode the whole row. The range is half open: at column 10 of 80, mode 0 covers 10 to 79 and mode
// 1 covers 0 to 10. The cursor stays.
void BbsScreen::EraseInLine(int mode) {
    EnsureRow(row_);
    auto& row = rows_[static_cast<std::size_t>(row_)];
    const int from = mode == 0 ? column_ : 0;
    const int to = mode == 1 ? column_ + 1 : columns_;
    // The whole range is charged before any cell is touched, and the budget is not refilled. An
    // erase that costs more than what is left is skipped; at 80 columns the budget pays for
    // 838,860 full rows.
    if (eraseBudget_ < static_cast<std::size_t>(to - from)) return;
    eraseBudget_ -= static_cast<std::size_t>(to - from);
    const ScreenCell blank = Blank();
    // Mode 1 cannot take this shortcut, because cutting the row at its start would also lose the
    // cells right of the cursor.
    if (blank == ScreenCell{} && mode != 1) {
        // Default blanks at the end of a row are no cells at all.
        if (static_cast<int>(row.size()) > from) row.resize(static_cast<std::size_t>(from));
        return;
    }
    // A coloured blank has to exist as a cell to show, so the row is lengthened to the end of the
    // range before the fill.
    if (static_cast<int>(row.size()) < to) row.resize(static_cast<std::size_t>(to));
    std::fill(row.begin() + from, row.begin() + to, blank);
}

// Mode 0 clears from the cursor down, 2 and 3 clear everything, and any other value is handled as
// mode 1, from the top through the cursor. Whole rows are dropped or emptied rather than painted
// with the pen's background.
void BbsScreen::EraseInDisplay(int mode) {
    if (mode == 2 || mode == 3) {
        // The screen cleared, as ANSI.SYS does it, with the cursor home: what was drawn
        // before is drawn over.
        rows_.clear();
        // Also cancels a pending wrap, so the next character lands at the top left. The pen and
        // the width are kept.
        MoveTo(0, 0);
        return;
    }
    if (mode == 0) {
        EraseInLine(0);
        if (static_cast<int>(rows_.size()) > row_ + 1)
            rows_.resize(static_cast<std::size_t>(row_) + 1);
        return;
    }
    // The rows above are charged at full width even if they are short: with the cursor on row 24
    // of an 80-column screen that is 1920 cells. EraseInLine then charges the cursor's own row
    // itself.
    const std::size_t cells = static_cast<std::size_t>(row_) * static_cast<std::size_t>(columns_);
    if (eraseBudget_ < cells) return;
    eraseBudget_ -= cells;
    // The cursor may stand below the last row that exists, hence the second bound.
    for (int r = 0; r < row_ && r < static_cast<int>(rows_.size()); ++r)
        rows_[static_cast<std::size_t>(r)].clear();
    EraseInLine(1);
}

// Bits 0-2 are the foreground, bit 3 makes it bright, bits 4-6 are the background and bit 7 is
// blink. For 0x1F the foreground is 8 + 7 = 15 and the background is kDosToAnsi[1] = 4, white on
// blue.
void BbsScreen::SetDosAttribute(unsigned attribute) {
    pen_.fg = (attribute & 0x08 ? 8 : 0) + kDosToAnsi[attribute & 0x07];
    pen_.bg = kDosToAnsi[(attribute >> 4) & 0x07];
    pen_.blink = (attribute & 0x80) != 0;
    // The attribute replaces the whole look. Brightness is already in the colour number, and a
    // bold left from an earlier SGR would brighten colours 0-7 as well.
    pen_.bold = false;
    pen_.reverse = false;
}

// Parameters apply from left to right, each on top of the one before. "0;1;33" resets the pen,
// sets bold and picks colour 3, which ForegroundOf later shows as 11. No parameters means a reset,
// as 0 does.
void BbsScreen::Sgr(const std::vector<int>& params) {
    if (params.empty()) {
        pen_ = ScreenCell{};
        return;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0) {
            pen_ = ScreenCell{};
        } else if (p == 1) {
            pen_.bold = true;
        } else if (p == 5 || p == 6) {
            pen_.blink = true;
        } else if (p == 7) {
            pen_.reverse = true;
        } else if (p == 22) {
            pen_.bold = false;
        } else if (p == 25) {
            pen_.blink = false;
        } else if (p == 27) {
            pen_.reverse = false;
        } else if (p >= 30 && p <= 37) {
            pen_.fg = static_cast<std::uint32_t>(p - 30);
        } else if (p == 39) {
            pen_.fg = kDefaultForeground;
        } else if (p >= 40 && p <= 47) {
            pen_.bg = static_cast<std::uint32_t>(p - 40);
        } else if (p == 49) {
            pen_.bg = kDefaultBackground;
        } else if (p >= 90 && p <= 97) {
            pen_.fg = static_cast<std::uint32_t>(p - 90 + 8);
        } else if (p >= 100 && p <= 107) {
            pen_.bg = static_cast<std::uint32_t>(p - 100 + 8);
        } else if ((p == 38 || p == 48) && i + 1 < params.size()) {
            // An extended colour spans several parameters, so i is moved past them: 38;5;208 takes
            // three, 38;2;255;128;0 takes five. Otherwise the 5 would be read as blink.
            std::uint32_t colour = 0;
            bool given = false;
            if (params[i + 1] == 5 && i + 2 < params.size()) {
                colour = static_cast<std::uint32_t>(std::clamp(params[i + 2], 0, 255));
                given = true;
                i += 2;
            } else if (params[i + 1] == 2 && i + 4 < params.size()) {
                // The flag keeps a dark RGB value apart from a palette number: 0,0,5 is stored as
                // 0x1000005, not as colour 5.
                colour = kRgbColour |
                         static_cast<std::uint32_t>(std::clamp(params[i + 2], 0, 255)) << 16 |
                         static_cast<std::uint32_t>(std::clamp(params[i + 3], 0, 255)) << 8 |
                         static_cast<std::uint32_t>(std::clamp(params[i + 4], 0, 255));
                given = true;
                i += 4;
            } else {
                // With an unknown or shortened form there is no telling which numbers belong to
                // the colour, so the rest of the sequence is dropped.
                i = params.size();
            }
            if (given) (p == 38 ? pen_.fg : pen_.bg) = colour;
        }
    }
}

void BbsScreen::Csi(char final, const std::vector<int>& params, bool privateMode) {
    // A missing parameter and a 0 both mean the default, so "ESC[H" goes to the top left and
    // "ESC[0C" moves one column.
    const auto arg = [&](std::size_t i, int def) {
        return i < params.size() && params[i] > 0 ? params[i] : def;
    };
    if (privateMode) return;  // modes (wrap, cursor shown): nothing to draw
    switch (final) {
        case 'm':
            Sgr(params);
            break;
        case 'H':
        case 'f':
            // Widening comes first, or MoveTo would clamp to the old width. "ESC[5;100H" makes the
            // screen 100 columns wide and lands on row 4, column 99, counted from 0. Relative
            // moves stop at the edge instead.
            Widen(arg(1, 1));
            MoveTo(arg(0, 1) - 1, arg(1, 1) - 1);
            break;
        case 'A':
            MoveTo(row_ - arg(0, 1), column_);
            break;
        case 'B':
            MoveTo(row_ + arg(0, 1), column_);
            break;
        case 'C':
            MoveTo(row_, column_ + arg(0, 1));
            break;
        case 'D':
            MoveTo(row_, column_ - arg(0, 1));
            break;
        case 'E':
            MoveTo(row_ + arg(0, 1), 0);
            break;
        case 'F':
            MoveTo(row_ - arg(0, 1), 0);
            break;
        case 'G':
            Widen(arg(0, 1));
            MoveTo(row_, arg(0, 1) - 1);
            break;
        case 'd':
            MoveTo(arg(0, 1) - 1, column_);
            break;
        case 's':
            savedRow_ = row_;
            savedColumn_ = column_;
            break;
        case 'u':
            MoveTo(savedRow_, savedColumn_);
            break;
        case 'J':
            // The mode is read directly rather than through arg, because 0 is a mode of its own
            // here.
            EraseInDisplay(params.empty() ? 0 : params[0]);
            break;
        case 'K':
            EraseInLine(params.empty() ? 0 : params[0]);
            break;
        default:
            break;  // anything else draws nothing
    }
}

// The size bound applies to each call. After a SUB ended_ stays set, so later calls draw nothing.
void BbsScreen::Feed(std::string_view text) {
    text = text.substr(0, std::min(text.size(), kMaxBytes));
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && !ended_) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == kEsc && codes_.ansi) {
            if (i + 1 >= n) break;
            const char next = text[i + 1];
            if (next == '7' || next == '8') {
                // These two share the saved position with CSI s and u. The position alone is kept,
                // not the pen.
                if (next == '7') {
                    savedRow_ = row_;
                    savedColumn_ = column_;
                } else {
                    MoveTo(savedRow_, savedColumn_);
                }
                i += 2;
                continue;
            }
            if (next != '[') {
                i += 2;  // an escape of no meaning here, and its character
                continue;
            }
            std::size_t j = i + 2;
            bool privateMode = false;
            std::vector<int> params;
            // -1 means no digit since the last separator. That tells "ESC[m", with no parameters,
            // from "ESC[0m", with one; an empty place before a semicolon is stored as 0, so
            // "ESC[;5H" gives 0 and 5.
            int value = -1;
            while (j < n) {
                const char d = text[j];
                if (d >= '0' && d <= '9') {
                    value = std::min(kMaxParam, (value < 0 ? 0 : value) * 10 + (d - '0'));
                } else if (d == ';') {
                    if (params.size() < kMaxParams) params.push_back(std::max(0, value));
                    value = -1;
                } else if (d == '?' || d == '=' || d == '>' || d == '<') {
                    privateMode = true;
                } else if (d >= 0x20 && d <= 0x2F) {
                    // intermediate bytes: kept out of the parameters
                } else {
                    break;
                }
                ++j;
            }
            if (j >= n) break;  // cut short at the end: nothing of it is drawn
            const char final = text[j];
            if (value >= 0 && params.size() < kMaxParams) params.push_back(value);
            i = j + 1;
            if ((final == 'M' || final == 'N') && params.empty()) {
                // ANSI music: its notes run to Ctrl-N, and none of them is shown.
                const std::size_t end = text.find('\x0e', i);
                // Without a closing Ctrl-N the rest of the text counts as music and is skipped.
                i = end == std::string_view::npos ? n : end + 1;
                continue;
            }
            // A byte outside this range ends the sequence without an effect and is swallowed with
            // it.
            if (final >= 0x40 && final <= 0x7E) Csi(final, params, privateMode);
            continue;
        }
        if (c == kCtrlV && codes_.avatar && i + 1 < n) {
            const auto command = static_cast<unsigned char>(text[i + 1]);
            switch (command) {
                case 1:
                    // Near the end of the text the argument may be missing. The index then steps
                    // past n, which simply ends the loop.
                    if (i + 2 < n) SetDosAttribute(static_cast<unsigned char>(text[i + 2]));
                    i += 3;
                    continue;
                case 2:
                    pen_.blink = true;
                    break;
                case 3:
                    MoveTo(row_ - 1, column_);
                    break;
                case 4:
                    MoveTo(row_ + 1, column_);
                    break;
                case 5:
                    MoveTo(row_, column_ - 1);
                    break;
                case 6:
                    MoveTo(row_, column_ + 1);
                    break;
                case 7:
                    EraseInLine(0);
                    break;
                case 8:
                    // Row and column are bytes counted from 1: 5 and 10 go to row 4, column 9.
                    // Unlike CSI H this does not widen the screen.
                    if (i + 3 < n)
                        MoveTo(static_cast<unsigned char>(text[i + 2]) - 1,
                               static_cast<unsigned char>(text[i + 3]) - 1);
                    i += 4;
                    continue;
                default:
                    break;
            }
            i += 2;
            continue;
        }
        // The repeated byte goes straight to Put, so even a line end becomes a cell, which TextOf
        // later turns into a blank. Ctrl-Y, '-', 40 draws forty dashes, and a count of 0 draws
        // none.
        if (c == kCtrlY && codes_.avatar) {
            if (i + 2 < n) {
                const auto ch = static_cast<unsigned char>(text[i + 1]);
                const unsigned count = static_cast<unsigned char>(text[i + 2]);
                for (unsigned k = 0; k < count; ++k) Put(ch);
            }
            i += 3;
            continue;
        }
        if (c == kCtrlA && codes_.synchronet && i + 1 < n) {
            const char code = text[i + 1];
            // A new colour keeps the brightness of the old one: with bright red, 9, in the pen,
            // 'G' gives 10.
            if (const int colour = SynchronetColour(code); colour >= 0)
                pen_.fg =
                    static_cast<std::uint32_t>(colour) + (pen_.fg >= 8 && pen_.fg < 16 ? 8 : 0);
            else if (code >= '0' && code <= '7')
                pen_.bg = static_cast<std::uint32_t>(code - '0');
            else if (code == 'H' || code == 'h')
                pen_.fg = pen_.fg < 8 ? pen_.fg + 8 : pen_.fg;
            else if (code == 'I' || code == 'i')
                pen_.blink = true;
            else if (code == 'N' || code == 'n')
                pen_ = ScreenCell{};
            else if (code == 'L' || code == 'l')
                EraseInDisplay(2);
            i += 2;
            continue;
        }
        if (c == kCtrlC && codes_.wwiv && i + 1 < n &&
            std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            SetDosAttribute(kWwivAttributes[static_cast<std::size_t>(text[i + 1] - '0')]);
            i += 2;
            continue;
        }
        if (c == '|' && codes_.pipe && PipeCodeAt(text, i)) {
            // "|12" gives 8 + kDosToAnsi[4] = 9, bright red; "|17" sets the background to
            // kDosToAnsi[1] = 4, blue. The rest of the pen is left alone.
            const int code = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
            if (code < 16)
                pen_.fg = (code >= 8 ? 8 : 0) + kDosToAnsi[static_cast<std::size_t>(code & 7)];
            else
                pen_.bg = kDosToAnsi[static_cast<std::size_t>(code - 16)];
            i += 3;
            continue;
        }
        if (c == '@' && codes_.pcboard && PcboardCodeAt(text, i)) {
            SetDosAttribute(HexValue(text[i + 2]) << 4 | HexValue(text[i + 3]));
            i += 4;
            continue;
        }
        switch (c) {
            case '\r':
                column_ = 0;
                pendingWrap_ = false;
                break;
            case '\n':
                // Returns to column 0 as well, so a text with bare line feeds does not run off to
                // the right.
                NewLine();
                break;
            case '\t':
                // Goes to the next multiple of 8, from 3 to 8 and from 8 to 16, but not past the
                // last column. No cell is written, so what stands there already remains.
                MoveTo(row_, std::min(columns_ - 1, (column_ / 8 + 1) * 8));
                break;
            case '\b':
                MoveTo(row_, column_ - 1);
                break;
            case 0x0C:
                EraseInDisplay(2);
                break;
            case kSub:
                ended_ = true;
                break;
            case 0x00:
            case 0x07:
            // Arrives here when ANSI is off: the escape itself is dropped and the characters after
            // it are drawn as text.
            case kEsc:
                break;
            default:
                Put(c);
                break;
        }
        ++i;
    }
}

// Rows the cursor skipped still give empty lines, so line numbers match screen rows. A screen with
// nothing visible gives an empty string.
std::string BbsScreen::PlainText() const {
    std::vector<std::string> lines;
    for (const auto& row : rows_) {
        std::string line;
        line.reserve(row.size());
        for (const ScreenCell& cell : row) line += TextOf(cell);
        const auto end = line.find_last_not_of(' ');
        // For a row of nothing but blanks the search finds no character, and the line is erased
        // from 0.
        line.erase(end == std::string::npos ? 0 : end + 1);
        lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::uint32_t ScreenRgb(std::uint32_t colour) {
    static constexpr std::array<std::uint32_t, 16> kClassic = {
        0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
    // The flag must be tested first, as a flagged value is larger than any palette number.
    if (colour & kRgbColour) return colour & 0xFFFFFF;
    if (colour < 16) return kClassic[colour];
    if (colour < 232) {
        static constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
        // The cube has six levels per channel. For 208, c is 192: 192 / 36 = 5, 192 / 6 % 6 = 2
        // and 192 % 6 = 0, which gives 0xFF8700.
        const std::uint32_t c = colour - 16;
        return kLevels[c / 36] << 16 | kLevels[c / 6 % 6] << 8 | kLevels[c % 6];
    }
    // The greys run from 8 for colour 232 to 238 for colour 255; a larger number without the RGB
    // flag is taken as 255.
    const std::uint32_t grey = 8 + 10 * (std::min<std::uint32_t>(colour, 255) - 232);
    return grey << 16 | grey << 8 | grey;
}

std::uint32_t ForegroundOf(const ScreenCell& cell) {
    // Bold is bright, as a DOS screen shows it.
    const std::uint32_t fg = cell.bold && cell.fg < 8 ? cell.fg + 8 : cell.fg;
    return cell.reverse ? cell.bg : fg;
}

// In reverse the background is the brightened foreground, so the flag is cleared on a copy before
// asking ForegroundOf. A bold reversed cell with foreground 4 and background 0 shows colour 0 on
// 12.
std::uint32_t BackgroundOf(const ScreenCell& cell) {
    if (!cell.reverse) return cell.bg;
    ScreenCell plain = cell;
    plain.reverse = false;
    return ForegroundOf(plain);
}

// Codes of a family that is not clearly used stay in the result as characters, such as a lone
// "|05".
std::string PlainTextOfBbsScreen(std::string_view text) {
    BbsScreen screen(UsedColourCodes(text));
    screen.Feed(text);
    return screen.PlainText();
}

}  // namespace vm
