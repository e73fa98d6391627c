// The settings file `Velmorinth.ini`, section [Velmorinth]: the in-memory `Settings` record and
// the window state that is read at start and written at exit.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "formats/bbs_screen.h"
#include "settings/ini_file.h"

namespace vm {

inline constexpr const char* kSettingsSection = "Velmorinth";
inline constexpr std::size_t kDefDestWidth = 20;

// The other Parts consult this record.
struct Settings {
    std::string DefDest = "All                 ";  // always 20 characters
    int SortingColumn = 0;                         // 0 unsorted, 1 From, 2 Subject, 3 To, 4 Date
    std::string ReplyString = "At {D/T} {From} wrote to {To}:";
    std::string DefaultSignature = "<none>";
    int SaveSettings = 1;
    int WinX = 0, WinY = 0, WinWidth = 0, WinHeight = 0;  // twips, normal-state geometry
};

// Toolbar groups in the order of their settings keys.
enum class ToolbarGroup { Navigation, File, Messages, Edit, UserBook, Bbs, View };
inline constexpr std::size_t kToolbarGroupCount = 7;

struct PaneFont {
    std::string name;
    double size = 8;
};

// The state that lives in the windows: what LoadSettings applies and WriteSettings reads back.
struct WindowState {
    double winX = 0, winY = 0, winWidth = 0, winHeight = 0;  // as read, fractions allowed
    int winState = 0;                                        // 0 normal, 1 minimised, 2 maximised
    double treeWidth = 0;                                    // HorRazio: left of SpartiOR, twips
    double listHeight = 0;                                   // VerRazio: top of SpartiVER, twips
    bool viewExtended = true;                                // button 24 pressed
    bool showBbsColours = true;  // "Show BBS &Colours": texts drawn as the BBS drew them
    ColourCodes colourFamilies;  // the code families drawn; [View] keys switch each off
    std::array<bool, kToolbarGroupCount> toolbarGroups{true, true, true, true, true, true, true};
    PaneFont fontNav{"MS Sans Serif", 8};
    PaneFont fontCon{"MS Sans Serif", 8};
    PaneFont fontInf{"MS Sans Serif", 8};
    PaneFont fontMsg{"Courier New", 9};
};

// What the platform knows at load time, in twips: the screen (the default window size) and
// the size a maximised main window gets (0: the screen's size).
struct ScreenFacts {
    double screenWidth = 0, screenHeight = 0;
    double maximisedWidth = 0, maximisedHeight = 0;
};

struct LoadedSettings {
    Settings settings;
    WindowState window;
    bool treeWidthGiven = false;  // the splitter keys were in the file
    bool listHeightGiven = false;
    // The file is there but the user made it read-only: its settings hold for the run and
    // nothing is written over it.
    bool readOnly = false;
};

// Reads every key with its default and length limit; a missing file reads as all defaults.
// The splitter defaults come from the window's size once its state is applied: the maximised
// size of `screen` for a maximised window, the size read otherwise.
LoadedSettings LoadSettings(const std::filesystem::path& iniFile, const ScreenFacts& screen);
// HorRazio = width / 4, VerRazio = height / 2.5.
void SplitterDefaults(double windowWidth, double windowHeight, double& treeWidth,
                      double& listHeight);

// Whether the settings file is there and made read-only (no write permission for anyone, or
// none for this user).
bool SettingsFileReadOnly(const std::filesystem::path& iniFile);

// Writes the file in one replacement: with SaveSettings 0 only that key, otherwise every key
// in order; lines of other keys stay as they are. A read-only file is respected: nothing is
// written. Returns false when nothing was written; the caller goes on closing regardless.
bool WriteSettings(const std::filesystem::path& iniFile, const Settings& settings,
                   const WindowState& window);

}  // namespace vm
