/*
 * Converts column layouts to and from one-line texts, and moves them, the last node and the colour
 * switches between the settings file and a Remembered. Reading opens the file once and answers
 * each key from memory; a layout text that fails a check is left out, so its kind has no entry in
 * the map. Writing starts from the file's present lines, changes its own keys among them and saves
 * once.
 */
#include "settings/remembered.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "settings/ini_file.h"

namespace vm {
namespace {

// A layout of 32 columns, each 10000 wide, takes 282 characters, so this limit leaves it whole.
constexpr std::size_t kLayoutLength = 400;
constexpr std::size_t kNodeLength = 400;
constexpr std::size_t kMaxColumns = 32;
constexpr const char* kLastNodeKey = "Node";
constexpr const char* kShowColoursKey = "ShowBbsColours";

// Empty text gives an empty list, and one trailing comma is accepted; an empty piece before a
// comma, as in "1,,2", refuses the whole text.
std::optional<std::vector<int>> Numbers(std::string_view text) {
    std::vector<int> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        int value = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // from_chars stops quietly at the first character it cannot use, so "12x" is caught only
        // by comparing the end.
        if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
        out.push_back(value);
        if (out.size() > kMaxColumns) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string Joined(const std::vector<int>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

}  // namespace

std::optional<ListLayout> ParseListLayout(const std::string& text) {
    std::vector<std::string_view> parts;
    std::string_view rest = text;
    for (;;) {
        const auto semi = rest.find(';');
        parts.push_back(rest.substr(0, semi));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    if (parts.size() != 3) return std::nullopt;
    const auto widths = Numbers(parts[0]);
    const auto order = Numbers(parts[1]);
    const auto sort = Numbers(parts[2]);
    if (!widths || !order || !sort || widths->empty() || order->size() != widths->size() ||
        sort->size() != 2)
        return std::nullopt;
    // Sorted, a valid order must read 0, 1, 2 and so on: "0,2,1" passes, while "0,2,2" fails at
    // index 1.
    std::vector<int> seen = *order;
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != static_cast<int>(i)) return std::nullopt;
    ListLayout layout;
    layout.widths = *widths;
    for (int& w : layout.widths) w = std::clamp(w, 0, 10000);
    layout.order = *order;
    // A sort column out of range drops only the sorting, not the layout: with three columns, 3 and
    // -5 both become -1.
    layout.sortColumn =
        (*sort)[0] < static_cast<int>(widths->size()) ? std::max(-1, (*sort)[0]) : -1;
    layout.ascending = (*sort)[1] != 0;
    return layout;
}

std::string FormatListLayout(const ListLayout& layout) {
    return Joined(layout.widths) + ';' + Joined(layout.order) + ';' +
           std::to_string(layout.sortColumn) + ',' + (layout.ascending ? "1" : "0");
}

Remembered ReadRemembered(const std::filesystem::path& iniFile,
                          const std::vector<std::string>& kinds) {
    const IniFile ini(iniFile);
    Remembered r;
    for (const std::string& kind : kinds)
        if (const auto text = ini.Find(kListLayoutSection, kind, kLayoutLength))
            if (auto layout = ParseListLayout(*text)) r.layouts.emplace(kind, std::move(*layout));
    r.lastNode = ini.Read(kLastPlaceSection, kLastNodeKey, "", kNodeLength);
    // Only the value's first character is read, so "0" and "05" switch off, while an empty value
    // or "no" leaves the switch on.
    const auto on = [&](const char* key) { return ini.Read(kViewSection, key, "1", 1) != "0"; };
    r.showBbsColours = on(kShowColoursKey);
    r.colourFamilies.ansi = on("Ansi");
    r.colourFamilies.avatar = on("Avatar");
    r.colourFamilies.pcboard = on("PcBoard");
    r.colourFamilies.synchronet = on("Synchronet");
    r.colourFamilies.pipe = on("Pipe");
    r.colourFamilies.wwiv = on("Wwiv");
    return r;
}

bool WriteRemembered(const std::filesystem::path& iniFile, const Remembered& remembered) {
    // Reading the file afresh keeps lines changed since ReadRemembered, including layouts of kinds
    // absent from the map.
    IniFile ini(iniFile);
    for (const auto& [kind, layout] : remembered.layouts)
        ini.Set(kListLayoutSection, kind, FormatListLayout(layout));
    ini.Set(kLastPlaceSection, kLastNodeKey, remembered.lastNode);
    ini.Set(kViewSection, kShowColoursKey, remembered.showBbsColours ? "1" : "0");
    return ini.Save();
}

}  // namespace vm
