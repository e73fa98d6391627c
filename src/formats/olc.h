// The Blue Wave offline configuration file `<id>.olc`, the text form that readers write for
// packets of version 3 (a door then reads no `.pdq`): a global section, then one section per
// area the user wants, named by its echo tag, with the messages to send.
//
//     [Global Mail Host Configuration]
//     AreaChanges = ON
//     [FIDO_CHAT]
//     Scan = ALL
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct OlcArea {
    std::string echoTag;
    std::string scan;  // "ALL", "PERSONLY", "PERSALL" as the reader wrote it
};

struct OlcFile {
    std::vector<std::string> globalLines;  // the global section's lines, as they were
    std::vector<OlcArea> areas;            // in file order
};

// Sections and keys compare without regard to case; a line that is neither is skipped.
OlcFile ParseOlcFile(std::string_view bytes);
// The file with CR LF line ends; a global section that says nothing of area changes gets
// "AreaChanges = ON", so that the door takes the areas as the whole selection.
std::string SerializeOlcFile(const OlcFile& file);

}  // namespace vm
