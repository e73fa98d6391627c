// The single conversion between the packet's code page and UTF-8, on the C library's iconv.
#pragma once

#include <string>
#include <string_view>

namespace vm {

inline constexpr const char* kDefaultCodePage = "WINDOWS-1252";

// Bytes in `codePage` to UTF-8; bytes that cannot be converted become U+FFFD.
std::string DecodeText(std::string_view bytes, const char* codePage = kDefaultCodePage);
// UTF-8 to bytes in `codePage`; characters it cannot hold, and malformed UTF-8, become "?".
// Both throw std::invalid_argument for a code page the C library does not know.
std::string EncodeText(std::string_view utf8, const char* codePage = kDefaultCodePage);

}  // namespace vm
