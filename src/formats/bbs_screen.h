// The screen a BBS draws with ANSI escape sequences and its own colour codes: a virtual
// terminal of 80 columns (wider where a text places the cursor further by its column number)
// fed with the bytes of a text, giving rows of cells (a character of
// the text's page, its colours and attributes). It reads ANSI/ECMA-48 (SGR with the 16, 256
// and RGB colours, cursor moves, erase, wrap, tabs; music and anything unknown skipped),
// Avatar level 0, PCBoard/Wildcat @X codes, Synchronet Ctrl-A codes, Renegade/Mystic pipe
// codes and WWIV heart codes. Whatever the bytes ask, the screen and the time stay bounded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// A colour: 0-255 the xterm palette (0-15 the classic 16), or an RGB value with kRgbColour.
inline constexpr std::uint32_t kRgbColour = 0x1000000;
inline constexpr std::uint32_t kDefaultForeground = 7;
inline constexpr std::uint32_t kDefaultBackground = 0;

struct ScreenCell {
    unsigned char ch = ' ';  // a byte of the text's page
    std::uint32_t fg = kDefaultForeground;
    std::uint32_t bg = kDefaultBackground;
    bool bold = false;  // bright: a palette colour 0-7 shows as 8-15
    bool blink = false;
    bool reverse = false;
    bool operator==(const ScreenCell&) const = default;
};

// The colour-code families a text may use besides ANSI, each of which can be off.
struct ColourCodes {
    bool ansi = true;
    bool avatar = true;
    bool pcboard = true;     // @X<background><foreground> in hex
    bool synchronet = true;  // Ctrl-A and a code letter
    bool pipe = true;        // |00 to |23
    bool wwiv = true;        // Ctrl-C and a digit
    bool Any() const { return ansi || avatar || pcboard || synchronet || pipe || wwiv; }
};

// The families a text clearly uses: an escape sequence, or several codes of a family (a text
// that holds "|05" once, or a lone "@X", is taken as plain).
ColourCodes UsedColourCodes(std::string_view text);
// The families of `used` that `allowed` leaves on.
ColourCodes Allowed(ColourCodes used, const ColourCodes& allowed);
// Whether the text uses any family at all (what makes the extended view draw it).
bool HoldsColourCodes(std::string_view text);

class BbsScreen {
  public:
    static constexpr int kColumns = 80;
    // A text that places the cursor past the 80th column by its number (CUP, CHA) asks for a
    // wider screen; it grows up to this.
    static constexpr int kMaxColumns = 255;
    static constexpr int kMaxRows = 5000;
    // Bytes taken from one text; the rest is not drawn.
    static constexpr std::size_t kMaxBytes = 4 << 20;

    explicit BbsScreen(ColourCodes codes = {}) : codes_(codes) {}
    // Draws the bytes from where the cursor stands. A SUB (Ctrl-Z) ends the text, as the
    // SAUCE record of an art file follows it.
    void Feed(std::string_view bytes);

    // The columns of the screen: 80, or more where the text asked for them.
    int Columns() const { return columns_; }
    // The rows drawn; a row holds cells up to the last one written or erased.
    const std::vector<std::vector<ScreenCell>>& Rows() const { return rows_; }
    // The characters, one line per row, without the blanks at the end of each line and
    // without the empty rows at the end; lines end in "\n".
    std::string PlainText() const;

  private:
    void Put(unsigned char ch);
    void NewLine();
    void MoveTo(int row, int column);
    void Widen(int column);  // to hold the column (from 1) a text placed the cursor at
    void EnsureRow(int row);
    void EraseInLine(int mode);
    void EraseInDisplay(int mode);
    void Sgr(const std::vector<int>& params);
    void Csi(char final, const std::vector<int>& params, bool privateMode);
    void SetDosAttribute(unsigned attribute);
    ScreenCell Blank() const;

    ColourCodes codes_;
    std::vector<std::vector<ScreenCell>> rows_;
    int row_ = 0, column_ = 0;
    int columns_ = kColumns;
    int savedRow_ = 0, savedColumn_ = 0;
    bool ended_ = false;
    bool pendingWrap_ = false;  // the last column was written: the next character wraps first
    ScreenCell pen_;            // the colours and attributes the next character takes
    // Cells an erase may still touch: a text of nothing but erase sequences costs no more.
    std::size_t eraseBudget_ = 64u << 20;
};

// A cell's character in a text: a line end a repeat drew into it (CP437 shows it as a glyph)
// is a blank there, so that a line of text is a row.
inline char TextOf(const ScreenCell& cell) {
    return cell.ch == '\n' || cell.ch == '\r' || cell.ch == 0 ? ' ' : static_cast<char>(cell.ch);
}

// The colour as 0xRRGGBB: the VGA palette BBS art is drawn for (0-15), xterm's cube and greys
// (16-255), or the RGB value itself.
std::uint32_t ScreenRgb(std::uint32_t colour);
// The colour a cell's characters show in: bold brightens a palette colour 0-7, reverse takes
// the background's.
std::uint32_t ForegroundOf(const ScreenCell& cell);
std::uint32_t BackgroundOf(const ScreenCell& cell);

// The plain characters of a text drawn on the screen: what quoting, printing and saving take.
std::string PlainTextOfBbsScreen(std::string_view text);

}  // namespace vm
