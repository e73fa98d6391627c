#include "formats/status_file.h"

#include <algorithm>

#include "formats/codecs.h"

namespace vm {

std::vector<std::string> SplitStatusLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
    return lines;
}

std::string JoinStatusLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

std::optional<long> StatusLineArea(std::string_view line) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view number = line.substr(0, eq);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    return LeadingNumber(number);
}

static std::string_view MarksOf(std::string_view line) {
    return line.substr(line.find('=') + 1);
}

std::optional<std::string> FindAreaMarks(const std::string& statusFileBytes, long area) {
    for (const auto& line : SplitStatusLines(statusFileBytes))
        if (StatusLineArea(line) == area) return std::string(MarksOf(line));
    return std::nullopt;
}

MarkCode MarkAt(const std::optional<std::string>& marks, long position) {
    if (!marks || position < 1 || static_cast<std::size_t>(position) > marks->size())
        return MarkCode::Unread;
    switch ((*marks)[static_cast<std::size_t>(position) - 1]) {
        case '1':
            return MarkCode::Read;
        case '2':
            return MarkCode::Replied;
        case '3':
            return MarkCode::Forwarded;
        default:
            return MarkCode::Unread;
    }
}

long UnreadCount(const std::optional<std::string>& marks, long total) {
    // Read as the message listing reads each mark, and only for the messages the area has: a
    // line longer than the area (a damaged file) would otherwise give a negative count, and a
    // stray character would count as read here but show as unread in the area's own listing.
    if (total <= 0) return 0;
    if (!marks) return total;
    const std::size_t shown = std::min(marks->size(), static_cast<std::size_t>(total));
    long marked = 0;
    for (std::size_t i = 1; i <= shown; ++i)
        if (MarkAt(marks, static_cast<long>(i)) != MarkCode::Unread) ++marked;
    return total - marked;
}

static std::string AreaLine(long area, std::string_view codes) {
    return std::to_string(area) + "=" + std::string(codes);
}

std::string ReplaceAreaMarks(const std::string& statusFileBytes, long area,
                             const std::string& codes) {
    auto lines = SplitStatusLines(statusFileBytes);
    bool found = false;
    for (auto& line : lines) {
        if (StatusLineArea(line) != area) continue;
        line = AreaLine(area, codes);
        found = true;
    }
    if (!found) lines.push_back(AreaLine(area, codes));
    return JoinStatusLines(lines);
}

std::string SetMessageMark(const std::string& statusFileBytes, long area, long position,
                           MarkCode code) {
    // Positions come from index order, which no door takes past 65535 messages an area.
    if (position < 1 || position > 65535) return statusFileBytes;
    const auto p = static_cast<std::size_t>(position);
    std::vector<std::string> out;
    bool found = false;
    for (auto& line : SplitStatusLines(statusFileBytes)) {
        if (line.empty()) continue;
        if (StatusLineArea(line) == area) {
            std::string codes(MarksOf(line));
            if (codes.size() < p) codes.resize(p, '0');
            codes[p - 1] = static_cast<char>(code);
            line = AreaLine(area, codes);
            found = true;
        }
        out.push_back(std::move(line));
    }
    if (!found) out.push_back(AreaLine(area, std::string(p - 1, '0') + static_cast<char>(code)));
    return JoinStatusLines(out);
}

}  // namespace vm
