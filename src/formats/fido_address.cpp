#include "formats/fido_address.h"

#include <cctype>
#include <string>

namespace vm {

namespace {

constexpr std::int64_t kWordMax = 65535;

// A part of an address: blanks ignored, an optional sign, then the digits up to the first
// other character; no digits is 0. Runs of digits too long for any field stop growing, so the
// range check still refuses them.
std::int64_t AddressNumber(std::string_view text) {
    std::string packed;
    for (char c : text)
        if (c != ' ' && c != '\t') packed += c;
    std::size_t i = 0;
    bool negative = false;
    if (i < packed.size() && (packed[i] == '-' || packed[i] == '+')) negative = packed[i++] == '-';
    std::int64_t value = 0;
    for (; i < packed.size() && std::isdigit(static_cast<unsigned char>(packed[i])); ++i)
        if (value <= 0x7FFFFFFF) value = value * 10 + (packed[i] - '0');
    return negative ? -value : value;
}

}  // namespace

FidoAddress ParseFidoAddress(std::string_view text, bool enabled) {
    FidoAddress a;
    if (!enabled) return a;
    constexpr auto npos = std::string_view::npos;
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    const std::size_t dot = text.find('.');
    if (colon != npos) a.zone = AddressNumber(text.substr(0, colon));
    if (colon != npos && slash != npos && slash > colon)
        a.net = AddressNumber(text.substr(colon + 1, slash - colon - 1));
    if (dot != npos) {
        if (slash != npos && dot > slash)
            a.node = AddressNumber(text.substr(slash + 1, dot - slash - 1));
        a.point = AddressNumber(text.substr(dot + 1));
    } else if (slash != npos) {
        a.node = AddressNumber(text.substr(slash + 1));
    }
    return a;
}

bool FitsUplRecord(const FidoAddress& a) {
    for (std::int64_t part : {a.zone, a.net, a.node, a.point})
        if (part < 0 || part > kWordMax) return false;
    return true;
}

bool IsValidFidoAddress(std::string_view text) {
    // The parts are cut and read as the reply writer reads them; a part outside the range of a
    // signed word counts as 0.
    const FidoAddress a = ParseFidoAddress(text);
    const auto word = [](std::int64_t v) { return v >= -32768 && v <= 32767 ? v : 0; };
    return word(a.zone) != 0 && word(a.net) != 0 && word(a.node) != 0;
}

}  // namespace vm
