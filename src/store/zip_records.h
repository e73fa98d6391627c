// The records of a ZIP archive as the store reads and writes them itself: their signatures and
// fixed sizes, and their little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vm::zip {

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kDirectorySignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::size_t kLocalFixed = 30;
inline constexpr std::size_t kDirectoryFixed = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kDescriptorSize = 16;
inline constexpr std::size_t kDirectoryOffsetField = 42;  // a record's offset of its local header
// Past this an offset or a size needs ZIP64.
inline constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

inline std::uint32_t Get16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

inline std::uint32_t Get32(std::string_view b, std::size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// Over the bytes at `at`.
inline void Put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// At the end.
inline void Append16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void Append32(std::string& b, std::uint32_t v) {
    Append16(b, v & 0xFFFF);
    Append16(b, v >> 16);
}

}  // namespace vm::zip
