// Number codecs and text-field helpers shared by every binary record of the program:
// little-endian words and longs, NUL-ended and blank-padded text fields, area-number values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vm {

// Two bytes to 0..65535: first byte + 256 * second byte.
unsigned ReadWord(std::string_view bytes);
// 0..65535 to two bytes, low byte first. Values outside the range are taken modulo 65536.
std::string WriteWord(unsigned value);
// Four bytes, low byte first, to their 32 bits; bytes missing at the end read as 0.
inline std::uint32_t RawLong(std::string_view bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return v;
}
// Four bytes to a long; a value with the top bit set reads as 0.
inline std::int32_t ReadLong(std::string_view bytes) {
    const std::uint32_t v = RawLong(bytes);
    return v & 0x80000000u ? 0 : static_cast<std::int32_t>(v);
}
// Four bytes to a signed long (two's complement), for the few fields that hold negative values,
// such as the stamps of the history file.
inline std::int32_t ReadSignedLong(std::string_view bytes) {
    return static_cast<std::int32_t>(RawLong(bytes));
}
// 0..2^31-1 to four bytes, low byte first. Other values keep their low 32 bits, so a negative
// value is written in two's complement (what ReadSignedLong reads back).
std::string WriteLong(std::int64_t value);

// The text of a field: its bytes before the first NUL (the whole field when it has none).
std::string FieldText(std::string_view field);
// A field of exactly `width` bytes: the text cut to the width, NUL-filled.
std::string PadField(std::string_view text, std::size_t width, char fill = '\0');

// A text with its blanks (spaces only: fields are space-padded) cut from the right, from the
// left or from both ends.
std::string TrimTrailingBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimBlanks(std::string_view text);

// The value of an area number field: blanks anywhere are skipped, then the leading run of
// decimal digits is taken; no digits gives 0 (" 1 2" is 12).
long AreaNumberValue(std::string_view field);
// The leading run of decimal digits of a text (no blank skipping); empty gives 0.
long LeadingNumber(std::string_view text);

// A number's digits grouped from the right as a locale's numeric form says: `grouping` holds
// the sizes of the groups, the last repeated (C's localeconv form: "\3" thousands, "\3\2"
// Indian lakhs); an empty grouping or separator groups nothing.
std::string GroupDigits(std::uintmax_t value, std::string_view separator,
                        std::string_view grouping);

}  // namespace vm
