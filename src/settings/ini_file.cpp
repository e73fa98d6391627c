#include "settings/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <system_error>

namespace vm {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

// A lone CR inside a line is what is left of a line end; it is written back as a blank, so it
// reads as one.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// The name inside "[name]", or nothing when the line is not a section line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

// Where the key's "=" is, when the line holds `key`.
std::optional<std::size_t> KeyEquals(std::string_view line, std::string_view key) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (!EqualNoCase(Trim(line.substr(0, equals)), key)) return std::nullopt;
    return equals;
}

// The file's lines; `whole` is cleared when the file is larger than we read.
std::vector<std::string> ReadLines(const fs::path& file, bool& whole) {
    std::vector<std::string> lines;
    whole = true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return lines;
    // Read no more than the file holds (and one byte past the limit, to know it was cut).
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    const std::size_t want = ec ? kMaxFileBytes + 1
                                : static_cast<std::size_t>(std::min<std::uintmax_t>(
                                      size + 1, kMaxFileBytes + 1));
    std::string text(want, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        whole = false;
        text.resize(kMaxFileBytes);
    }

    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::size_t contentEnd = end;
        if (!last && contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
        lines.emplace_back(text, start, contentEnd - start);
        start = end + 1;
    }
    return lines;
}

std::string WithoutLineBreaks(std::string_view value) {
    std::string result(value);
    std::replace_if(
        result.begin(), result.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return result;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside `file` that no one else holds: never an existing file (a link planted
// under a fixed temporary name would otherwise be written through).
int CreateTemporary(const fs::path& file, fs::path& temporary) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = file;
        temporary += "." + std::to_string(random() % 1000000) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

IniFile::IniFile(fs::path file) : file_(std::move(file)) {
    lines_ = ReadLines(file_, whole_);
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i]);
        if (name && EqualNoCase(*name, section)) return i;
    }
    return std::nullopt;
}

std::size_t IniFile::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionName(lines_[i])) ++i;
    return i;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key,
                                         std::size_t maxLength) const {
    const auto header = findSection(section);
    if (!header) return std::nullopt;
    const auto end = sectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const std::string_view line = lines_[i];
        if (const auto equals = KeyEquals(line, key)) {
            return std::string(Trim(line.substr(*equals + 1)).substr(0, maxLength));
        }
    }
    return std::nullopt;
}

std::string IniFile::Read(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t maxLength) const {
    auto value = Find(section, key, maxLength);
    return value ? std::move(*value) : std::string(def);
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string text = WithoutLineBreaks(value);
    const auto header = findSection(section);
    if (!header) {
        lines_.push_back("[" + std::string(section) + "]");
        lines_.push_back(std::string(key) + "=" + text);
        return;
    }
    const auto end = sectionEnd(*header);
    // A new key goes after the section's last non-blank line, so that the blank line that
    // parts it from the next section stays where it is.
    std::size_t insertAt = *header + 1;
    for (std::size_t i = *header + 1; i < end; ++i) {
        std::string& line = lines_[i];
        if (const auto equals = KeyEquals(line, key)) {
            line.replace(*equals + 1, std::string::npos, text);
            return;
        }
        if (!Trim(line).empty()) insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  std::string(key) + "=" + text);
}

bool IniFile::Save() const {
    // Writing back only the part we read would cut off the rest of the file.
    if (!whole_) return false;
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += "\r\n";
    }
    // A settings file kept elsewhere through a link stays there: the new file replaces the
    // link's target, and the link is left as it is.
    std::error_code error;
    fs::path target = file_;
    if (fs::is_symlink(file_, error)) {
        target = fs::weakly_canonical(file_, error);
        if (error) return false;
    }
    fs::path temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) fs::rename(temporary, target, error);
    if (!ok || error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    Set(section, key, value);
    return Save();
}

double ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string number;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += c;
    }
    if (!digits) return 0;
    // "0" in front of a bare point keeps the text in a form from_chars takes in every case.
    number.insert(0, "0");
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

int RoundToInt(double value, int lowest, int highest, int fallback) {
    if (!std::isfinite(value)) return fallback;
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0)) rounded = below + 1;
    if (rounded < lowest || rounded > highest) return fallback;
    return static_cast<int>(rounded);
}

int RoundToInt16(double value, int fallback) {
    return RoundToInt(value, -32768, 32767, fallback);
}

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) value = 0;
    // to_chars, unlike printf, ignores the locale: the file always has "." as decimal point.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 4);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text.front() == '-' ? text : " " + text;
}

}  // namespace vm
