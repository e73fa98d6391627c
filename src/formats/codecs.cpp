/*
 * Converts between raw record bytes and values: little-endian numbers, fixed-width text fields,
 * blank trimming, and reading and grouping of digits. The functions keep no state and report no
 * errors; short or odd input yields zeros, an empty text or a cut one.
 */
#include "formats/codecs.h"

namespace vm {

unsigned ReadWord(std::string_view bytes) {
    auto b = [&](std::size_t i) -> unsigned {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
    };
    // Low byte first, a missing byte counting as 0: 34 12 gives 0x1234, and 34 alone gives 0x34.
    return b(0) + 256u * b(1);
}

std::string WriteWord(unsigned value) {
    // Larger values wrap rather than saturate: 65537 is written as 1.
    value &= 0xFFFFu;
    return std::string{static_cast<char>(value % 256), static_cast<char>(value / 256)};
}

std::string WriteLong(std::int64_t value) {
    // Keeps the low 32 bits, so -1 becomes four FF bytes.
    auto v = static_cast<std::uint32_t>(value);
    std::string out(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    return out;
}

std::string FieldText(std::string_view field) {
    auto nul = field.find('\0');
    return std::string(nul == std::string_view::npos ? field : field.substr(0, nul));
}

std::string PadField(std::string_view text, std::size_t width, char fill) {
    // Longer text is cut at `width` bytes, and text that fills the field gets no terminating NUL.
    std::string out(text.substr(0, width));
    out.resize(width, fill);
    return out;
}

long LeadingNumber(std::string_view text) {
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Past this limit further digits are skipped, so a long run cannot overflow `v`.
        if (v < 100000000000L) v = v * 10 + (c - '0');
    }
    return v;
}

std::string TrimTrailingBlanks(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

std::string TrimLeadingBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string{} : std::string(text.substr(first));
}

std::string TrimBlanks(std::string_view text) {
    return TrimLeadingBlanks(TrimTrailingBlanks(text));
}

long AreaNumberValue(std::string_view field) {
    std::string digits;
    for (char c : field) {
        // Blanks are dropped wherever they stand, so " 1 2" reads as 12.
        if (c != ' ') digits += c;
    }
    return LeadingNumber(digits);
}

std::string GroupDigits(std::uintmax_t value, std::string_view separator,
                        std::string_view grouping) {
    const std::string digits = std::to_string(value);
    if (separator.empty() || grouping.empty()) return digits;
    std::string out;
    std::size_t group = 0, inGroup = 0;
    // Groups are taken from the right; a size of 0 or CHAR_MAX ends the grouping.
    auto size = [&]() -> std::size_t {
        // The last size repeats: a grouping of one 3 turns 1234567 into 1,234,567 with a comma as
        // separator.
        const auto g = static_cast<unsigned char>(grouping[std::min(group, grouping.size() - 1)]);
        return g == 0 || g >= 127 ? std::string::npos : g;
    };
    for (std::size_t i = digits.size(); i-- > 0;) {
        // Tested before a digit is added, so a separator never ends up in front of the number.
        if (inGroup == size() && inGroup != std::string::npos) {
            out.insert(0, separator);
            inGroup = 0;
            ++group;
        }
        out.insert(out.begin(), digits[i]);
        ++inGroup;
    }
    return out;
}

}  // namespace vm
