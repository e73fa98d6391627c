#include "formats/status_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "formats/codecs.h"

namespace vm {

namespace {

// Passes each line to visit without its line end, as a view into bytes that is valid only as long
// as they are.
template <typename Visit>
void ForEachStatusLine(std::string_view bytes, Visit visit) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        visit(bytes.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last line end is still a line, but a file that ends in CR LF gets no empty
    // line added.
    if (start < bytes.size()) visit(bytes.substr(start));
}

}  // namespace

std::vector<std::string> SplitStatusLines(std::string_view bytes) {
    std::vector<std::string> lines;
    ForEachStatusLine(bytes, [&](std::string_view line) { lines.emplace_back(line); });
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
    // Needs a line with "=", which callers establish through StatusLineArea; without one, npos + 1
    // wraps to 0 and the whole line would pass as marks.
    return line.substr(line.find('=') + 1);
}

std::optional<std::string> FindAreaMarks(const std::string& statusFileBytes, long area) {
    // An empty optional never equals a number, so lines without "=" drop out here, even for area
    // 0.
    for (const auto& line : SplitStatusLines(statusFileBytes))
        if (StatusLineArea(line) == area) return std::string(MarksOf(line));
    return std::nullopt;
}

MarkCode MarkAt(const std::optional<std::string>& marks, long position) {
    if (!marks || position < 1 || static_cast<std::size_t>(position) > marks->size())
        return MarkCode::Unread;
    // Positions count from 1 and the string from 0: in "1203", position 4 reads index 3 and is
    // Forwarded.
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
    // With a total of 5 and marks "102", two of the three shown are marked, so 3 are unread;
    // messages without a code count as unread.
    return total - marked;
}

static std::string AreaLine(long area, std::string_view codes) {
    return std::to_string(area) + "=" + std::string(codes);
}

std::string ReplaceAreaMarks(const std::string& statusFileBytes, long area,
                             const std::string& codes) {
    // The area's first line takes the codes. A later line of the area is dropped: the first is
    // the one read, and each repetition rewritten in full would grow the file by the whole
    // area, past what a reader takes from a packet of its size.
    std::vector<std::string> lines;
    bool found = false;
    ForEachStatusLine(statusFileBytes, [&](std::string_view line) {
        if (StatusLineArea(line) != area) {
            lines.emplace_back(line);
        } else if (!found) {
            lines.push_back(AreaLine(area, codes));
            found = true;
        }
    });
    if (!found) lines.push_back(AreaLine(area, codes));
    return JoinStatusLines(lines);
}

std::string SetMessageMark(const std::string& statusFileBytes, long area, long position,
                           MarkCode code) {
    return SetMessageMarks(statusFileBytes, {MessageMark{area, position, code}});
}

std::string SetMessageMarks(std::string_view statusFileBytes,
                            const std::vector<MessageMark>& marks) {
    // An area's line takes its marks in their order, so a later mark of the same message wins
    // as it would one rewrite after the other.
    struct AreaChange {
        std::vector<std::pair<std::size_t, char>> codes;
        std::size_t length = 0;  // the longest position named
        bool found = false;
    };
    std::unordered_map<long, AreaChange> changes;
    std::vector<long> order;
    for (const MessageMark& m : marks) {
        if (m.position < 1) continue;
        auto [it, added] = changes.try_emplace(m.area);
        if (added) order.push_back(m.area);
        const auto p = static_cast<std::size_t>(m.position);
        it->second.codes.emplace_back(p - 1, static_cast<char>(m.code));
        it->second.length = std::max(it->second.length, p);
    }
    if (changes.empty()) return std::string(statusFileBytes);

    const auto apply = [](std::string& codes, const AreaChange& change) {
        if (codes.size() < change.length) codes.resize(change.length, '0');
        for (const auto& [at, code] : change.codes) codes[at] = code;
    };
    std::string out;
    out.reserve(statusFileBytes.size() + statusFileBytes.size() / 8 + 64);
    ForEachStatusLine(statusFileBytes, [&](std::string_view line) {
        if (line.empty()) return;
        const auto area = StatusLineArea(line);
        const auto it = area ? changes.find(*area) : changes.end();
        if (it == changes.end()) {
            out.append(line).append("\r\n");
            return;
        }
        // A repetition of an area's line is dropped, as the area listing's rewrite drops it.
        if (it->second.found) return;
        std::string codes(MarksOf(line));
        apply(codes, it->second);
        it->second.found = true;
        out.append(AreaLine(*area, codes)).append("\r\n");
    });
    for (const long area : order) {
        const AreaChange& change = changes[area];
        if (change.found) continue;
        std::string codes;
        apply(codes, change);
        out.append(AreaLine(area, codes)).append("\r\n");
    }
    return out;
}

std::string MarksAllRead(const std::optional<std::string>& marks, long total) {
    std::string codes = marks.value_or("");
    if (total > 0 && codes.size() < static_cast<std::size_t>(total))
        codes.resize(static_cast<std::size_t>(total), '0');
    for (std::size_t i = 0; i < codes.size() && static_cast<long>(i) < total; ++i)
        if (MarkAt(codes, static_cast<long>(i) + 1) == MarkCode::Unread) codes[i] = '1';
    return codes;
}

}  // namespace vm
