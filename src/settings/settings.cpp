/*
 * Loads the settings section into a Settings record and a WindowState, and writes both back.
 * Loading goes through Reader, which holds one reading of the file and gives a default for each
 * missing key; values out of range are replaced as they arrive. The splitter defaults depend on
 * the window's state and size, so those are read first. Writing checks for a read-only file, sets
 * the keys in memory and saves once.
 */
#include "settings/settings.h"

#include <unistd.h>

#include <limits>
#include <string_view>

#include "formats/codecs.h"

namespace vm {

namespace {

// The cut comes before the parsing, so decimals can be lost: a stored "12345.6789" reads back as
// 12345.678.
constexpr std::size_t kNumberLength = 9;
constexpr std::size_t kFontNameLength = 99;

// The toolbar keys in the order of ToolbarGroup.
constexpr std::array<std::string_view, kToolbarGroupCount> kGroupKeys = {
    "ToolB_Navigation", "ToolB_File", "ToolB_Messages", "ToolB_Edit",
    "ToolB_UserBook",   "ToolB_BBS",  "ToolB_View"};

// The member pointer names the font a row belongs to, so loading and writing walk the same table
// and cannot disagree on the keys.
struct FontKeys {
    std::string_view name, size;
    std::string_view defaultName, defaultSize;
    PaneFont WindowState::*font;
};

constexpr std::array<FontKeys, 4> kFontKeys = {{
    {"Font_Nav", "Size_Nav", "MS Sans Serif", "8", &WindowState::fontNav},
    {"Font_Con", "Size_Con", "MS Sans Serif", "8", &WindowState::fontCon},
    {"Font_Inf", "Size_Inf", "MS Sans Serif", "8", &WindowState::fontInf},
    {"Font_Msg", "Size_Msg", "Courier New", "9", &WindowState::fontMsg},
}};

// IniFile trims a value before cutting it to length, so a name cut at its limit can still end in a
// blank.
std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

class Reader {
  public:
    explicit Reader(const std::filesystem::path& file) : ini_(file) {}

    std::string Text(std::string_view key, std::string_view def, std::size_t limit) const {
        return ini_.Read(kSettingsSection, key, def, limit);
    }
    // The default covers a missing key only: "WinHeight=" with nothing after it is found, and
    // reads as 0.
    double Number(std::string_view key, double def) const {
        auto value = ini_.Find(kSettingsSection, key, kNumberLength);
        return value ? ReadNumber(*value) : def;
    }
    // A stored number outside the 16-bit range is no value the program wrote: the default
    // stands in for it.
    int Int16(std::string_view key, int def) const { return RoundToInt16(Number(key, def), def); }
    // A key with an empty value counts as given too.
    bool Given(std::string_view key) const {
        return ini_.Find(kSettingsSection, key, kNumberLength).has_value();
    }

  private:
    IniFile ini_;
};

// Window lengths in twips pass 32767 on any screen wider than about 2200 pixels, so they are
// kept in a plain int instead of the 16 bits of the other integer keys.
int RoundLength(double value, int fallback) {
    return RoundToInt(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                      fallback);
}

std::string Flag(bool on) {
    return FormatNumber(on ? 1 : 0);
}

}  // namespace

void SplitterDefaults(double windowWidth, double windowHeight, double& treeWidth, double& listHeight) {
    treeWidth = windowWidth / 4;
    listHeight = windowHeight / 2.5;
}

LoadedSettings LoadSettings(const std::filesystem::path& iniFile, const ScreenFacts& screen) {
    const Reader in(iniFile);
    LoadedSettings loaded;
    loaded.readOnly = SettingsFileReadOnly(iniFile);
    Settings& s = loaded.settings;
    WindowState& w = loaded.window;

    // Reading strips the blanks around the value, so the padding up to the fixed width has to be
    // put back.
    s.DefDest = PadField(in.Text("DefDest", "All", 19), kDefDestWidth, ' ');
    s.SortingColumn = in.Int16("SortingColumn", 0);
    // The listings index their columns by it; a column that does not exist means unsorted.
    if (s.SortingColumn < 0 || s.SortingColumn > 4) s.SortingColumn = 0;
    s.ReplyString = in.Text("ReplyString", "At {D/T} {From} wrote to {To}:", 999);
    s.DefaultSignature = in.Text("DefaultSignature", "<none>", 119);
    s.SaveSettings = in.Int16("SaveSettings", 1);

    w.winX = in.Number("WinX", 0);
    w.winY = in.Number("WinY", 0);
    w.winHeight = in.Number("WinHeight", screen.screenHeight);
    w.winWidth = in.Number("WinWidth", screen.screenWidth);
    // The window state keeps the fractions as read, while the record gets whole twips with halves
    // going to the even neighbour: 100.5 becomes 100.
    s.WinX = RoundLength(w.winX, 0);
    s.WinY = RoundLength(w.winY, 0);
    s.WinHeight = RoundLength(w.winHeight, RoundLength(screen.screenHeight, 0));
    s.WinWidth = RoundLength(w.winWidth, RoundLength(screen.screenWidth, 0));

    const int state = in.Int16("WinState", 0);
    w.winState = state == 1 || state == 2 ? state : 0;

    // These are working copies: for a maximised window they take the maximised size, while the
    // normal size read above stays untouched in the window state.
    double width = w.winWidth, height = w.winHeight;
    if (w.winState == 2) {
        width = screen.maximisedWidth > 0 ? screen.maximisedWidth : screen.screenWidth;
        height = screen.maximisedHeight > 0 ? screen.maximisedHeight : screen.screenHeight;
    }
    double horDefault = 0, verDefault = 0;
    // A window of 12000 by 9000 gives a tree width of 3000 and a list height of 3600.
    SplitterDefaults(width, height, horDefault, verDefault);
    // Asked separately, because the numbers read below do not show whether they came from the file
    // or from the defaults.
    loaded.treeWidthGiven = in.Given("HorRazio");
    loaded.listHeightGiven = in.Given("VerRazio");
    w.treeWidth = in.Number("HorRazio", horDefault);
    w.listHeight = in.Number("VerRazio", verDefault);

    // Only exactly 1 turns these on; 0, 2 and an empty value all mean off.
    w.viewExtended = in.Number("ViewExtend", 1) == 1;
    for (std::size_t g = 0; g < kToolbarGroupCount; ++g) {
        w.toolbarGroups[g] = in.Number(kGroupKeys[g], 1) == 1;
    }

    for (const FontKeys& keys : kFontKeys) {
        PaneFont& font = w.*keys.font;
        font.name = WithoutTrailingBlanks(in.Text(keys.name, keys.defaultName, kFontNameLength));
        font.size = ReadNumber(in.Text(keys.size, keys.defaultSize, kNumberLength));
    }
    return loaded;
}

bool SettingsFileReadOnly(const std::filesystem::path& iniFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(iniFile, ec);
    // A missing file is not read-only, which lets WriteSettings create it.
    if (ec || !fs::is_regular_file(status)) return false;
    constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The permission bits are tested as well as access(), since access() grants root writing even
    // where no write bit is set.
    return (status.permissions() & kWrite) == fs::perms::none || ::access(iniFile.c_str(), W_OK) != 0;
}

// Position and size are taken from the Settings record, but the window's state, splitters,
// toolbars and fonts from the WindowState, so both must be current before the call.
bool WriteSettings(const std::filesystem::path& iniFile, const Settings& s, const WindowState& w) {
    // This test has to come first: Save renames a new file over the old one, which needs write
    // permission on the directory and not on the file itself.
    if (SettingsFileReadOnly(iniFile)) return false;
    IniFile out(iniFile);
    auto set = [&](std::string_view key, std::string_view value) {
        out.Set(kSettingsSection, key, value);
    };
    // With saving off, the other keys keep their stored values, and the next LoadSettings reads
    // those again.
    if (s.SaveSettings == 0) {
        set("SaveSettings", FormatNumber(0));
        return out.Save();
    }
    set("DefDest", PadField(s.DefDest, kDefDestWidth, ' '));
    set("SortingColumn", FormatNumber(s.SortingColumn));
    set("ReplyString", s.ReplyString);
    set("DefaultSignature", s.DefaultSignature);
    set("SaveSettings", FormatNumber(s.SaveSettings));
    set("WinX", FormatNumber(s.WinX));
    set("WinY", FormatNumber(s.WinY));
    set("WinHeight", FormatNumber(s.WinHeight));
    set("WinWidth", FormatNumber(s.WinWidth));
    set("WinState", FormatNumber(w.winState));
    set("HorRazio", FormatNumber(w.treeWidth));
    set("VerRazio", FormatNumber(w.listHeight));
    set("ViewExtend", Flag(w.viewExtended));
    set("ToolB_Big", "0");
    for (std::size_t g = 0; g < kToolbarGroupCount; ++g) {
        set(kGroupKeys[g], Flag(w.toolbarGroups[g]));
    }
    for (const FontKeys& keys : kFontKeys) {
        const PaneFont& font = w.*keys.font;
        set(keys.name, font.name);
        set(keys.size, FormatNumber(font.size));
    }
    return out.Save();
}

}  // namespace vm
