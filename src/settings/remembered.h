// What the window remembers between runs beyond the keys of [Velmorinth]: the columns of each
// kind of listing (widths, order, the column sorted by) in [List Layouts], one key per kind,
// the node the user was in last in [Last Place], and the view's own switches in [View].
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/bbs_screen.h"

namespace vm {

inline constexpr const char* kListLayoutSection = "List Layouts";
inline constexpr const char* kLastPlaceSection = "Last Place";
inline constexpr const char* kViewSection = "View";

struct ListLayout {
    std::vector<int> widths;  // pixels, by column
    std::vector<int> order;   // the columns from left to right as shown
    int sortColumn = -1;      // the column the user sorted by; -1 none
    bool ascending = true;
    bool operator==(const ListLayout&) const = default;
};

// "120,80,200;0,2,1;1,1": widths; order; sort column and direction (1 ascending). Nothing
// for a text of another form, or whose order is not each column once.
std::optional<ListLayout> ParseListLayout(const std::string& text);
std::string FormatListLayout(const ListLayout& layout);

// What the window keeps between runs, read and written in one go.
struct Remembered {
    std::map<std::string, ListLayout> layouts;  // by the name of the kind of listing
    std::string lastNode;        // the node the user was in when the program was left; "" none
    bool showBbsColours = true;  // [View] ShowBbsColours: on when never set
    // The colour-code families drawn: each on unless its [View] key says 0 (Ansi, Avatar,
    // PcBoard, Synchronet, Pipe, Wwiv), for a BBS whose texts hold "|05" or "@X" as text. Set
    // by the user in the file, never written.
    ColourCodes colourFamilies;
};
// All of it from one reading of the file; layouts of these kinds of listing only.
Remembered ReadRemembered(const std::filesystem::path& iniFile,
                          const std::vector<std::string>& kinds);
// Keeps it all in one write; false when the file cannot be written.
bool WriteRemembered(const std::filesystem::path& iniFile, const Remembered& remembered);

}  // namespace vm
