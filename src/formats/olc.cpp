/*
 * Reads a sectioned text of key lines into an OlcFile and writes one back as text. Reading is a
 * single pass in which the kind of section last opened decides what a line adds: global lines are
 * kept whole, while an area section yields its tag and scan value. Writing puts the global section
 * first and then the areas in their stored order.
 */
#include "formats/olc.h"

#include <algorithm>
#include <cctype>

namespace vm {

namespace {

constexpr std::string_view kGlobalSection = "Global Mail Host Configuration";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

OlcFile ParseOlcFile(std::string_view bytes) {
    OlcFile file;
    // Lines ahead of the first section header, or under an empty "[]", are dropped.
    enum class In { Nothing, Global, Area } in = In::Nothing;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        const std::string_view line = Trim(bytes.substr(0, end));
        // One byte is taken per line end, so CR LF leaves an empty line between the two, which the
        // next test skips.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            if (SameNoCase(name, kGlobalSection)) {
                in = In::Global;
            } else if (!name.empty()) {
                in = In::Area;
                // "ALL" stands until a Scan line replaces it; with several Scan lines the last
                // wins.
                file.areas.push_back({std::string(name), "ALL"});
            } else {
                in = In::Nothing;
            }
            continue;
        }
        if (in == In::Global) {
            file.globalLines.emplace_back(line);
        } else if (in == In::Area) {
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && SameNoCase(Trim(line.substr(0, eq)), "Scan"))
                file.areas.back().scan = std::string(Trim(line.substr(eq + 1)));
        }
    }
    return file;
}

std::string SerializeOlcFile(const OlcFile& file) {
    std::string out = "[" + std::string(kGlobalSection) + "]\r\n";
    // Any AreaChanges line, whatever its value, holds back the default. The default must go out
    // before the first area header to stay in the global section.
    bool changes = false;
    for (const std::string& line : file.globalLines) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos &&
            SameNoCase(Trim(std::string_view(line).substr(0, eq)), "AreaChanges"))
            changes = true;
        out += line + "\r\n";
    }
    if (!changes) out += "AreaChanges = ON\r\n";
    for (const OlcArea& area : file.areas)
        out += "\r\n[" + area.echoTag + "]\r\nScan = " + (area.scan.empty() ? "ALL" : area.scan) +
               "\r\n";
    return out;
}

}  // namespace vm
