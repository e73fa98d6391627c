/*
 * Escapes text byte by byte for use inside a rich-text document, leaving all other bytes as they
 * are.
 */
#include "formats/rtf_text.h"

namespace vm {

std::string EscapeRtf(std::string_view text, bool escapeControls) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c >= 0x80 || (escapeControls && c < 0x20)) {
            out += "\\'";
            // High half first, then low: 0xE9 gives hex[14] and hex[9], written \'e9.
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace vm
