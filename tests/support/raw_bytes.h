// Little-endian fields written byte by byte, for fixtures laid out by hand as another reader
// writes them, without the program's own codecs.
#pragma once

#include <cstdint>
#include <string>

namespace vm::testing {

// `text` cut or NUL-padded to `width` bytes.
inline std::string Field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
}
inline std::string Word(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string Long(std::uint32_t v) {
    return Word(v & 0xFFFF) + Word(v >> 16);
}

}  // namespace vm::testing
